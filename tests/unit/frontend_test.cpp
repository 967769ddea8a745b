// Front-end helpers: operand pre-checks, byte splitting, the confirmation answer, FRU command
// words, numeric operands, IPv6 text and the privilege names.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "ipv6_util.h"
#include "tolvan.h"
#include "tolvan_commands.h"
#include "tolvan_pending.h"
#include "user_util.h"

namespace {

// The cases expect the first failing check in this order: name length 4-15, password length 8-19,
// not identical, not reversed, then privilege 1-4 or 15.
TEST(PreValidate, ChecksInOrderAndNamesTheFirstFailure) {
    struct Case {
        const char* name;
        const char* password;
        int access;
        const char* expected;  // null: accepted
    };
    const Case cases[] = {
        {"abc", "x", 99, "User name must be 4 ~ 15 characters.\n"},  // first check wins
        {"abcdefghijklmnop", "password1", 4, "User name must be 4 ~ 15 characters.\n"},
        {"abcdefghijklmno", "passwor", 4, "Password must be 8 ~ 19 characters.\n"},
        {"abcd", "12345678901234567890", 4, "Password must be 8 ~ 19 characters.\n"},
        {"operator1", "operator1", 4, "User name and password should not be identical.\n"},
        {"operator1", "1rotarepo", 4, "Password can not be reverse of the user name.\n"},
        {"operator1", "1ROTAREPO", 4, nullptr},  // case matters
        {"abcd", "dcba1234", 0, "Privilege level error.\n\n"},
        {"abcd", "dcba1234", 5, "Privilege level error.\n\n"},
        {"abcd", "dcba1234", 14, "Privilege level error.\n\n"},
        {"abcd", "dcba1234", -1, "Privilege level error.\n\n"},
        {"abcd", "dcba1234", 1, nullptr},
        {"abcd", "dcba1234", 4, nullptr},
        {"abcd", "dcba1234", 15, nullptr},
        {"1234", "40417263", 3, nullptr},  // the fixed pair "-user level" checks with
        {"abcdefghijklmno", "1234567890123456789", 2, nullptr},
    };
    for (const Case& c : cases) {
        const char* got = preValidateError(c.name, c.password, c.access);
        // A null expectation means the input must be accepted; otherwise ASSERT_NE ends the test
        // at an unexpected acceptance, before EXPECT_STREQ could read a null pointer.
        if (c.expected == nullptr) {
            EXPECT_EQ(got, nullptr) << c.name << " / " << c.password << " / " << c.access;
        } else {
            ASSERT_NE(got, nullptr) << c.name << " / " << c.password << " / " << c.access;
            EXPECT_STREQ(got, c.expected) << c.name << " / " << c.password;
        }
    }
}

// EXPECT_EXIT runs the call in a death-test child; the anchored pattern must match the whole
// stderr text, so the message is all that is printed before exit code 12.
TEST(PreValidate, EndsTheProcessWithStatus12) {
    char password[] = "dcba1234";
    EXPECT_EXIT(preValidate("abcd", password, 7), testing::ExitedWithCode(12),
                "^Privilege level error.\n\n$");
    EXPECT_EXIT(preValidate("abc", password, 4), testing::ExitedWithCode(12),
                "^User name must be 4 ~ 15 characters.\n$");
}

// Both splitters store the least significant byte first; the two-byte form keeps only the low 16
// bits, and -2 gives the two's-complement bytes FE FF FF FF.
TEST(ByteSplitting, LeastSignificantByteFirst) {
    BYTE two[2] = {};
    longTo2Bytes(0x12345678, two);
    EXPECT_EQ(two[0], 0x78);
    EXPECT_EQ(two[1], 0x56);
    BYTE four[4] = {};
    longTo4Bytes(0x12345678, four);
    EXPECT_EQ(four[0], 0x78);
    EXPECT_EQ(four[1], 0x56);
    EXPECT_EQ(four[2], 0x34);
    EXPECT_EQ(four[3], 0x12);
    longTo4Bytes(-2, four);
    EXPECT_EQ(four[0], 0xFE);
    EXPECT_EQ(four[3], 0xFF);
}

// Writes the text to a temporary file and rewinds it, so readProceedAnswer reads it as it would a
// typed reply; if tmpfile fails, the test records a failure and the helper answers no.
BOOL answerTo(const std::string& input) {
    std::FILE* in = std::tmpfile();
    if (in == nullptr) {
        ADD_FAILURE() << "tmpfile";
        return FALSE;
    }
    std::fwrite(input.data(), 1, input.size(), in);
    std::rewind(in);
    BOOL yes = readProceedAnswer(in);
    std::fclose(in);
    return yes;
}

TEST(ProceedAnswer, OnlyAOneLetterYesWordGoesOn) {
    // The answer is the first word, however many blank lines come before it.
    for (const char* yes : {"y", "Y", "y\n", "  Y  ", "y and more", "\n\n y\n", "\ty\tn"}) {
        EXPECT_TRUE(answerTo(yes)) << yes;
    }
    // The 200-letter run of y and the "yes" after 70 blanks must both be refused: the answer has
    // to be the single letter y or Y.
    const std::string longWord(200, 'y');
    for (const std::string& no :
         {std::string(""), std::string("\n"), std::string("n"), std::string("N"),
          std::string("yes"), std::string("Yes"), std::string("yy"), std::string("x y"),
          std::string(" "), std::string(70, ' ') + "yes", longWord}) {
        EXPECT_FALSE(answerTo(no)) << '"' << no << '"';
    }
}

// The suffix is read like %d and cut to a byte: 300 gives 44 and -1 gives 255. Trailing text such
// as "7x" is ignored, text may come before "-fru", and no suffix means device 0. A suffix that
// does not start a number, such as "X" or a bare "-", is rejected.
TEST(FruCommandWord, DeviceFromTheSuffix) {
    struct Case {
        const char* word;
        BOOL ok;
        BYTE device;
    };
    const Case cases[] = {
        {"-fru", TRUE, 0},   {"-fru0", TRUE, 0},    {"-fru1", TRUE, 1},    {"-fru2", TRUE, 2},
        {"-fru01", TRUE, 1}, {"-fru300", TRUE, 44}, {"-fru-1", TRUE, 255}, {"-fru7x", TRUE, 7},
        {"x-fru3", TRUE, 3}, {"-fruX", FALSE, 0},   {"-fru-", FALSE, 0},   {"--fru", FALSE, 0},
    };
    for (const Case& c : cases) {
        // 0xAA marks the output, so a successful call that left the device unset shows up.
        BYTE device = 0xAA;
        EXPECT_EQ(fruDeviceFromWord(c.word, &device), c.ok) << c.word;
        if (c.ok) {
            EXPECT_EQ(device, c.device) << c.word;
        }
    }
}

// Base field words match in any letter case; bv, BMAC, dmac1-6 and smac3 count only when the
// extras flag is TRUE, while dmac0, dmac7 and unrelated words never count.
TEST(FruCommandWord, FieldWordsIgnoreCaseAndExtrasNeedTheFlag) {
    for (const char* field : {"ct", "CT", "Bm", "pat", "PPM"}) {
        EXPECT_TRUE(isFruFieldWord(field, FALSE)) << field;
    }
    for (const char* field : {"bv", "BMAC", "dmac1", "dmac6", "smac3"}) {
        EXPECT_FALSE(isFruFieldWord(field, FALSE)) << field;
        EXPECT_TRUE(isFruFieldWord(field, TRUE)) << field;
    }
    for (const char* word : {"dmac0", "dmac7", "backup", "info", "ver", "dmi", "", "c"}) {
        EXPECT_FALSE(isFruFieldWord(word, TRUE)) << word;
    }
}

// Leading blanks and a sign are accepted as with %d, and out-of-range text saturates to INT_MAX or
// INT_MIN instead of wrapping.
TEST(DecimalOperand, ReadsLikePercentD) {
    struct Case {
        const char* text;
        BOOL ok;
        int value;
    };
    const Case cases[] = {
        {"5", TRUE, 5},
        {" 7", TRUE, 7},
        {"-3", TRUE, -3},
        {"+4", TRUE, 4},
        {"12abc", TRUE, 12},
        {"abc", FALSE, 0},
        {"", FALSE, 0},
        {"-", FALSE, 0},
        {"99999999999", TRUE, 2147483647},
        {"-99999999999", TRUE, -2147483647 - 1},
    };
    for (const Case& c : cases) {
        int value = 0;
        EXPECT_EQ(readDecimal(c.text, &value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Only eight colon-separated groups of exactly four hex digits, in either case, are parsed, each
// stored high byte first; formatting back gives the full form in upper-case hex.
TEST(Ipv6Text, OnlyTheFullFormIsAccepted) {
    BYTE record[16] = {};
    ASSERT_EQ(ipv6_addr2ip_record("2001:0db8:0000:0000:0000:0000:0000:0001", record), 0);
    const BYTE expected[16] = {0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(record[i], expected[i]) << i;
    char text[IPV6_TEXT_BUFFER] = {};
    ipv6_record2ipv6_addr(record, text);
    EXPECT_STREQ(text, "2001:0DB8:0000:0000:0000:0000:0000:0001");
    EXPECT_EQ(ipv6_addr2ip_record("FE80:0000:0000:0000:0A1B:2C3D:4E5F:6071", record), 0);

    for (const char* bad :
         {"2001:db8::1", "2001:0db8:0:0:0:0:0:1", "", "2001",
          "2001:0db8:0000:0000:0000:0000:0000:0001x", "2001:0db8:0000:0000:0000:0000:0000:000",
          "2001:0db8:0000:0000:0000:0000:0000: 001", "2001:0db8:0000:0000:0000:0000:0000:+001",
          "2001-0db8-0000-0000-0000-0000-0000-0001", "g001:0db8:0000:0000:0000:0000:0000:0001"}) {
        // Each reject gets a fresh record, and only the return value 1 is checked.
        BYTE untouched[16] = {};
        EXPECT_EQ(ipv6_addr2ip_record(bad, untouched), 1) << bad;
    }
}

// The name depends only on the low four bits, so 0x14 names the same level as 4; codes without a
// name give an empty string.
TEST(Privilege, NamesByTheLowFourBits) {
    EXPECT_STREQ(getPrivilege(1), "Callback");
    EXPECT_STREQ(getPrivilege(2), "User");
    EXPECT_STREQ(getPrivilege(3), "Operator");
    EXPECT_STREQ(getPrivilege(4), "Administrator");
    EXPECT_STREQ(getPrivilege(5), "OEM Proprietary");
    EXPECT_STREQ(getPrivilege(15), "No Access");
    EXPECT_STREQ(getPrivilege(0x14), "Administrator");
    for (BYTE code : {0, 6, 10, 14}) EXPECT_STREQ(getPrivilege(code), "") << int(code);
}

// Each name that pendingOperations lists must appear once and be recognised by isPendingOperation;
// notBuiltYet prints its notice on stderr and returns 13.
TEST(PendingOperations, NamesAreUniqueAndAnswerNotSupported) {
    std::set<std::string> seen;
    for (const char* name : pendingOperations()) {
        EXPECT_TRUE(seen.insert(name).second) << name << " listed twice";
        EXPECT_TRUE(isPendingOperation(name));
    }
    EXPECT_FALSE(isPendingOperation("bmc_GetIPandMac"));
    // Capture starts before the call, so the notice lands in the captured text.
    testing::internal::CaptureStderr();
    EXPECT_EQ(notBuiltYet("bmc_GetSELInfo"), 13);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "This command is not supported\n");
}

}  // namespace
