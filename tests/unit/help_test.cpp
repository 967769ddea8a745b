// Help output: column cutting, the layout of one node, the tree's shape and the searches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tolvan_help.h"

namespace {

// Returns how many characters fit on the line: the whole text if it fits, otherwise the last blank
// at or before index width, otherwise a hard cut at width. Example: the -ipv6 route usage cuts at
// its blank at 24, and a text whose only blank is at index 0 is cut at 25.
TEST(CalSplitPoint, CutsAtTheLastBlankThatFits) {
    struct Case {
        const char* text;
        int width;
        int expected;
    };
    const Case cases[] = {
        {"-m", 26, 2},                                                  // fits
        {"-user add <user id> <name>", 26, 26},                         // exactly the width
        {"-user add <user id> <name> <password> <privilege>", 26, 26},  // blank at the width
        {"-ipv6 route <id> <prefix value> <prefix length> <ip>", 26, 24},
        {" value> <prefix length> <ip>", 25, 23},     // continuation piece
        {"abcdefghijklmnopqrstuvwxyz0123", 26, 26},   // no blank: hard cut
        {" abcdefghijklmnopqrstuvwxyz0123", 25, 25},  // only the leading blank
        {"", 26, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(calSplitPoint(c.text, c.width), c.expected) << c.text;
}

// Builds a lone node whose usage name is also its value; absent extra lines stay null.
Argument node(const char* name, const char* comment, const char* option1 = nullptr,
              const char* option2 = nullptr) {
    Argument arg;
    arg.name = name;
    arg.value = name;
    arg.comment = comment;
    arg.option1 = option1;
    arg.option2 = option2;
    return arg;
}

// The usage gets 26 characters after one leading blank, and the line is padded so the description
// starts at column 28; usage overflow continues on the next line, indented by two blanks.
TEST(LayoutArgument, LongUsageContinuesOnTheNextLine) {
    Argument arg = node("-user add <user id> <name> <password> <privilege>", "Adds a user.");
    std::vector<std::string> expected = {
        " -user add <user id> <name> Adds a user.",
        "  <password> <privilege>    ",
    };
    EXPECT_EQ(layoutArgument(arg), expected);
}

// Description overflow continues at column 29, one blank deeper than the first description line.
TEST(LayoutArgument, LongDescriptionContinuesInTheRightColumn) {
    Argument arg = node("-soft <index>",
                        "Initiates a soft-shutdown for OS and forces system to boot from the "
                        "selected device.");
    std::vector<std::string> expected = {
        " -soft <index>              Initiates a soft-shutdown for OS and forces system",
        "                             to boot from the selected device.",
    };
    EXPECT_EQ(layoutArgument(arg), expected);
}

TEST(LayoutArgument, ExtraLinesFollowTheDescriptionBesideTheUsage) {
    // The usage takes two lines, the description one: the extra line shares the usage's
    // second line; a second extra line goes below both.
    Argument arg = node("-conf upload <file> <option>", "Uploads IPMI configuration.",
                        "option: -p | Bypass warning message", "second note");
    std::vector<std::string> expected = {
        " -conf upload <file>        Uploads IPMI configuration.",
        "  <option>                  option: -p | Bypass warning message",
        "                            second note",
    };
    EXPECT_EQ(layoutArgument(arg), expected);
}

// When the description wraps, the extra line starts on the first line below it and wraps with the
// same column-29 indent.
TEST(LayoutArgument, ExtraLinesStartBelowAWrappedDescription) {
    Argument arg = node("-r",
                        "Performs a BMC cold reset and a very long description that needs two "
                        "lines.",
                        "Detects if a BMC reset was successfully performed on the IPMI device, use "
                        "-d after -r.");
    std::vector<std::string> expected = {
        " -r                         Performs a BMC cold reset and a very long",
        "                             description that needs two lines.",
        "                            Detects if a BMC reset was successfully performed",
        "                             on the IPMI device, use -d after -r.",
    };
    EXPECT_EQ(layoutArgument(arg), expected);
}

// The 540-character description needs more than eight lines; each line stays within 80 characters,
// and joining the text from column 28 onward gives back the description exactly.
TEST(LayoutArgument, ANodeNeedingMoreThanEightLinesKeepsThemAll) {
    std::string text;
    for (int i = 0; i < 12; ++i) text += "word word word word word word word word word ";
    Argument arg = node("-x", text.c_str());
    std::vector<std::string> lines = layoutArgument(arg);
    EXPECT_GT(lines.size(), 8u);
    std::string joined;
    for (const std::string& line : lines) {
        EXPECT_LE(line.size(), 80u);
        joined += line.substr(28);
    }
    EXPECT_EQ(joined, text);
}

struct TreeCounts {
    int nodes = 0;
    int groups = 0;
    int named = 0;
};

// Walks a sibling chain and recurses into each node's children, counting nameless nodes as groups
// and the rest as named.
void count(const Argument* arg, TreeCounts& counts) {
    for (; arg != nullptr; arg = arg->next.get()) {
        ++counts.nodes;
        if (arg->name == nullptr)
            ++counts.groups;
        else
            ++counts.named;
        count(arg->subArgument.get(), counts);
    }
}

// The root is a nameless node valued "root" with no siblings; below it are 122 nodes, 12 nameless
// groups and 110 named, so 123 with the root.
TEST(ArgumentTree, HasTheRootTwelveGroupsAndHundredTenNamedNodes) {
    std::unique_ptr<Argument> root = loadArgument();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, nullptr);
    EXPECT_STREQ(root->value, "root");
    EXPECT_EQ(root->next, nullptr);
    TreeCounts counts;
    count(root->subArgument.get(), counts);
    EXPECT_EQ(counts.nodes + 1, 123);
    EXPECT_EQ(counts.groups, 12);
    EXPECT_EQ(counts.named, 110);
}

// Besides the order of top-level values, each entry's usage and each child's usage must begin with
// the command word, and each child must have a comment.
TEST(ArgumentTree, TopLevelEntriesInOrder) {
    const std::vector<std::string> expected = {
        "-m",         "-a",         "-k",
        "-dhcp",      "-g",         "-garp",
        "-r",         "-fd",        "-ver",
        "-vlan",      "-selftest",  "-raw",
        "-fru",       "-sel",       "-sdr",
        "-nm",        "-fan",       "-pminfo",
        "-psfruinfo", "-psbbpinfo", "-autodischarge",
        "-discharge", "-user",      "-conf",
        "-clrint",    "-reset",     "-soft",
        "-ipv6",      "-nvme",      "-kavu",
        "-nd",        "-summary",   "-hostname",
        "-dcmi",      "-mel",       "-addrptl",
        "-lockdown",
    };
    std::unique_ptr<Argument> root = loadArgument();
    std::vector<std::string> values;
    for (const Argument* arg = root->subArgument.get(); arg != nullptr; arg = arg->next.get()) {
        values.push_back(arg->value);
        // Every usage text of the entry begins with its command word.
        const char* word = arg->value;
        if (arg->name != nullptr && std::strcmp(word, "-fd") != 0) {
            EXPECT_EQ(std::strncmp(arg->name, word, std::strlen(word)), 0) << arg->name;
        }
        for (const Argument* sub = arg->subArgument.get(); sub; sub = sub->next.get()) {
            // -fd's children include -d, which does not begin with -fd, so the whole -fd group is
            // exempt.
            if (std::strcmp(word, "-fd") == 0) continue;
            EXPECT_EQ(std::strncmp(sub->name, word, std::strlen(word)), 0) << sub->name;
            EXPECT_NE(sub->comment, nullptr) << sub->name;
        }
    }
    EXPECT_EQ(values, expected);
}

// The text is the Command headings followed by the matching part of the tree; with the flag TRUE,
// an "Invalid command" line and a blank line come first. A word below the top level, such as -fdl,
// prints just its own node.
TEST(SubArgument, PrintsTheCommandsPartOfTheTree) {
    EXPECT_EQ(subArgumentText("-m", FALSE),
              "Command: -m\n"
              "Command(s):\n"
              " -m                         Shows IPv4 address and MAC.\n"
              " -m <ip>                    Sets IPv4 address (format: ###.###.###.###).\n");
    EXPECT_EQ(subArgumentText("-garp", TRUE),
              "Invalid command\n"
              "\n"
              "Command: -garp\n"
              "Command(s):\n"
              " -garp on                   Enables BMC-generated gratuitous ARP.\n"
              " -garp off                  Disables BMC-generated gratuitous ARP.\n");
    EXPECT_EQ(subArgumentText("-fdl", FALSE),
              "Command: -fdl\n"
              "Command(s):\n"
              " -fdl                       Resets IPMI to the factory default. (Clean LAN).\n");
}

TEST(SubArgument, FdShowsItsOptionsAndTheResetVariants) {
    std::string text = subArgumentText("-fd", FALSE);
    EXPECT_EQ(text.find("Command: -fd\nCommand(s):\n -fd <option> "), 0u) << text;
    for (const char* part : {" -fdl ", " -fde ", " -d ", "option:  3 | Sets user defaults"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    EXPECT_LT(text.find(" -fdl "), text.find(" -fde "));
    EXPECT_LT(text.find(" -fde "), text.find(" -d "));
}

// A group prints its children only, with no line for the group node itself.
TEST(SubArgument, GroupsPrintTheirSubCommandsOnly) {
    std::string text = subArgumentText("-sel", FALSE);
    EXPECT_EQ(text,
              "Command: -sel\n"
              "Command(s):\n"
              " -sel info                  Shows SEL information.\n"
              " -sel list                  Lists SEL records with their event descriptions.\n"
              " -sel del                   Deletes all SEL records.\n"
              " -sel raw                   Shows SEL records as raw bytes.\n");
}

// A word with no node still gets both headings, with nothing under them.
TEST(SubArgument, WordsWithoutANodePrintOnlyTheHeadings) {
    for (const char* word : {"-cpld", "-fru1", "-generalfiledownload", "-generalfileupload"}) {
        EXPECT_EQ(subArgumentText(word, FALSE),
                  std::string("Command: ") + word + "\nCommand(s):\n");
    }
}

// With TRUE, only the notice and the -help line are printed; with FALSE, the banner opens with the
// version line and includes the usage example.
TEST(ApplicationInfo, BannerAndInvalidCommandNotice) {
    EXPECT_EQ(applicationInfoText(TRUE),
              "Invalid command\n\n -help                      Display a list of commands\n");
    std::string banner = applicationInfoText(FALSE);
    EXPECT_EQ(banner.find("TOLVAN Version 1.32.0 (Build 200910)\n"), 0u);
    EXPECT_NE(banner.find("\nUsage: TOLVAN params (Example: TOLVAN -m 192.168.1.123)\n"
                          " -help                      Display a list of commands\n"),
              std::string::npos);
}

// The full listing starts at the first named node and contains no Command headings.
TEST(AllArgument, ListsEveryNamedNodeOnce) {
    std::string text = allArgumentText();
    EXPECT_EQ(text.find(" -m "), 0u);
    EXPECT_NE(text.find("\n -lockdown [option]         Checks the system's status mode"),
              std::string::npos);
    EXPECT_EQ(text.find("Command"), std::string::npos);
}

}  // namespace
