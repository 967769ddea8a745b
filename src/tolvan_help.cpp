// Help output: builds the argument tree from its texts, lays out each node in two columns
// and walks the tree for the whole help or one command's part of it.
#include "tolvan_help.h"

#include <cstdio>
#include <cstring>

#include "tolvan.h"
#include "tolvan_help_tree.h"

// Incremented once for each header line that applicationInfoText writes through wordWrap.
int lineCount = 0;

// Only adds one to the counter it is given; no text is touched.
void wordWrap(int* count) {
    ++*count;
}

// Builds a tree two levels deep under an unnamed node whose value is "root". A level-1 entry
// becomes a new top node in root's subArgument chain, and any other level is appended to the child
// chain of the latest top node. topTail and subTail point at the empty unique_ptr slot to fill
// next, so each append takes constant time and the entries keep their order.
std::unique_ptr<Argument> loadArgument() {
    auto root = std::make_unique<Argument>();
    root->value = "root";
    std::unique_ptr<Argument>* topTail = &root->subArgument;
    Argument* top = nullptr;
    std::unique_ptr<Argument>* subTail = nullptr;
    for (const HelpEntry& entry : helpTreeEntries()) {
        auto node = std::make_unique<Argument>();
        node->name = entry.name;
        node->value = entry.value;
        node->comment = entry.comment;
        node->option1 = entry.options[0];
        node->option2 = entry.options[1];
        node->option3 = entry.options[2];
        node->option4 = entry.options[3];
        // The null check turns a first entry of any level into a top node; otherwise subTail would
        // still be null when the child branch writes through it.
        if (entry.level == 1 || top == nullptr) {
            top = node.get();
            *topTail = std::move(node);
            topTail = &top->next;
            // Each new top node starts a fresh child chain, so the children that follow attach to
            // it and not to the previous top node.
            subTail = &top->subArgument;
        } else {
            Argument* added = node.get();
            *subTail = std::move(node);
            subTail = &added->next;
        }
    }
    return root;
}

// Returns how many characters of str go on a line of width characters. If the whole string fits,
// that is its length. Otherwise it is the index of the last space at or before position width,
// searched from width down to 1, so the space starts the next piece. Without such a space the cut
// falls at width. Example: "ab cd ef" with width 5 has length 8 and a space at index 5, so the
// piece is "ab cd" and " ef" is left. Index 0 is never chosen, so for width 1 or more callers
// always advance.
int calSplitPoint(const char* str, int width) {
    int length = static_cast<int>(std::strlen(str));
    if (length <= width) return length;
    for (int i = width; i > 0; --i) {
        if (str[i] == ' ') return i;
    }
    return width;
}

namespace {

// Grows the vector with empty strings so that any row can be written.
std::string& lineAt(std::vector<std::string>& lines, size_t row) {
    if (row >= lines.size()) lines.resize(row + 1);
    return lines[row];
}

// Left column: a space, the piece padded to HELP_USAGE_WIDTH, then a space. The buffer holds those
// width+2 characters plus the terminator, so snprintf truncates a longer piece.
std::string usageCell(const std::string& piece) {
    char cell[HELP_USAGE_WIDTH + 3];
    std::snprintf(cell, sizeof cell, " %-*s ", HELP_USAGE_WIDTH, piece.c_str());
    return cell;
}

// Writes `text` into the right column from `row` on; returns the row after its last piece.
size_t putDescription(std::vector<std::string>& lines, size_t row, const char* text) {
    // A row that has no usage text yet gets a blank left column first, so every description line
    // starts at the same column.
    while (*text != '\0') {
        int cut = calSplitPoint(text, HELP_DESCRIPTION_WIDTH);
        std::string& line = lineAt(lines, row);
        if (line.empty()) line = usageCell("");
        line.append(text, static_cast<size_t>(cut));
        text += cut;
        ++row;
    }
    return row;
}

// Depth first: a named node prints before its children, then its next sibling is handled. An
// unnamed node such as root prints only its children.
void showInto(std::string& out, const Argument* arg) {
    for (; arg != nullptr; arg = arg->next.get()) {
        if (arg->name != nullptr) {
            for (const std::string& line : layoutArgument(*arg)) out += line + "\n";
        }
        showInto(out, arg->subArgument.get());
    }
}

// A node without a value never matches.
bool sameWord(const char* value, const char* target) {
    return value != nullptr && std::strcmp(value, target) == 0;
}

// Returns true when the search is over.
bool findInto(std::string& out, const Argument* arg, const char* target) {
    for (; arg != nullptr; arg = arg->next.get()) {
        if (sameWord(arg->value, target)) {
            if (arg->name != nullptr) {
                for (const std::string& line : layoutArgument(*arg)) out += line + "\n";
                if (arg->subArgument) {
                    showInto(out, arg->subArgument.get());
                    return true;
                }
                continue;
            }
            showInto(out, arg->subArgument.get());
            return true;
        }
        if (findInto(out, arg->subArgument.get(), target)) return true;
    }
    return false;
}

}  // namespace

// The left column comes from name: the first piece is up to HELP_USAGE_WIDTH wide and later pieces
// up to HELP_USAGE_CONTINUATION_WIDTH. The right column starts with the comment at row 0, then
// each set option on the rows below. Rows left empty are dropped.
std::vector<std::string> layoutArgument(const Argument& arg) {
    std::vector<std::string> lines(8);
    size_t row = 0;
    if (arg.name != nullptr) {
        const char* usage = arg.name;
        int width = HELP_USAGE_WIDTH;
        while (*usage != '\0') {
            int cut = calSplitPoint(usage, width);
            lineAt(lines, row++) = usageCell(std::string(usage, static_cast<size_t>(cut)));
            usage += cut;
            width = HELP_USAGE_CONTINUATION_WIDTH;
        }
    }
    size_t next = 0;
    // Options follow the last row of the comment, or start at row 0 when there is no comment.
    if (arg.comment != nullptr) next = putDescription(lines, 0, arg.comment);
    for (const char* option : {arg.option1, arg.option2, arg.option3, arg.option4}) {
        if (option != nullptr) next = putDescription(lines, next, option);
    }
    std::vector<std::string> printed;
    for (std::string& line : lines) {
        if (!line.empty()) printed.push_back(std::move(line));
    }
    return printed;
}

std::string showArgumentText(const Argument* arg) {
    std::string out;
    showInto(out, arg);
    return out;
}

std::string subArgumentText(const char* targetArg, BOOL invalidCmd) {
    std::unique_ptr<Argument> root = loadArgument();
    // When invalidCmd is set, the notice comes before the usual header.
    std::string out = invalidCmd ? "Invalid command\n\n" : "";
    out += "Command: ";
    out += targetArg;
    out += "\nCommand(s):\n";
    // The search result is not checked, so when nothing matches only the header is printed.
    findInto(out, root.get(), targetArg);
    return out;
}

std::string allArgumentText() {
    std::unique_ptr<Argument> root = loadArgument();
    return showArgumentText(root.get());
}

// An invalid command gets the notice and the -help line only. Otherwise the output is three header
// lines, each counted through wordWrap, followed by the -help line.
std::string applicationInfoText(BOOL invalidCmd) {
    char line[160];
    std::string out;
    if (invalidCmd) {
        out = "Invalid command\n\n";
    } else {
        std::snprintf(line, sizeof line, "%s Version %s%s (Build %s)\n", "TOLVAN", "1.32.0",
                      printEdition(), "200910");
        out += line;
        wordWrap(&lineCount);
        out += "Configures and queries this server's BMC through IPMI.\n";
        wordWrap(&lineCount);
        out += "Usage: TOLVAN params (Example: TOLVAN -m 192.168.1.123)\n";
        wordWrap(&lineCount);
    }
    // Appended in both cases.
    std::snprintf(line, sizeof line, " %-26s %s\n", "-help", "Display a list of commands");
    out += line;
    return out;
}

void showArgument(const Argument* arg) {
    std::fputs(showArgumentText(arg).c_str(), stdout);
}

// Searches the given tree and prints what it finds, without the header that subArgumentText adds.
void findSubArgument(const Argument* arg, const char* targetArg) {
    std::string out;
    findInto(out, arg, targetArg);
    std::fputs(out.c_str(), stdout);
}

void printSubArgument(const char* targetArg, BOOL invalidCmd) {
    std::fputs(subArgumentText(targetArg, invalidCmd).c_str(), stdout);
}

void printAllArgument() {
    std::fputs(allArgumentText().c_str(), stdout);
}

void showApplicationInfo(BOOL invalidCmd) {
    std::fputs(applicationInfoText(invalidCmd).c_str(), stdout);
}
