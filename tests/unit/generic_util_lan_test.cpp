// Address text <-> record conversions of the LAN settings (reused by the FRU MAC fields).
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "generic_util.h"

namespace {

using IpRecord = std::array<BYTE, IP_RECORD_SIZE>;
using MacRecord = std::array<BYTE, MAC_RECORD_SIZE>;

struct IpCase {
    const char* text;
    bool ok;
    IpRecord record;
};

TEST(IpAddrToRecord, AcceptsAndRejectsAsTheFormatSays) {
    const IpCase cases[] = {
        {"10.0.0.1", true, {10, 0, 0, 1}},
        {"255.255.255.255", true, {255, 255, 255, 255}},
        {"0.0.0.0", true, {0, 0, 0, 0}},
        {"010.001.0.09", true, {10, 1, 0, 9}},  // fields are decimal
        {"10.0.0.1.7", true, {10, 0, 0, 1}},    // a fifth field is ignored ...
        {"1.2.3.4.999", true, {1, 2, 3, 4}},    // ... even out of range
        {"1..2.3.4", true, {1, 2, 3, 4}},       // empty fields are skipped
        {".1.2.3.4.", true, {1, 2, 3, 4}},
        {"10.0.0", false, {}},
        {"10.0.0.256", false, {}},
        {"10.0.0.x", false, {}},
        {"1.2.3.4.x", false, {}},  // every character is checked
        {"10.0.0.-1", false, {}},
        {" 10.0.0.1", false, {}},
        {"", false, {}},
        {"....", false, {}},
        {"99999999999999999999999.1.1.1", false, {}},  // no overflow back into range
        {"4294967297.1.1.1", false, {}},
    };
    for (const IpCase& c : cases) {
        SCOPED_TRACE(c.text);
        IpRecord record = {0xEE, 0xEE, 0xEE, 0xEE};
        std::string text = c.text;
        EXPECT_EQ(ip_addr2ip_record(text.c_str(), record.data()), c.ok ? 0 : 1);
        const IpRecord untouched = {0xEE, 0xEE, 0xEE, 0xEE};
        EXPECT_EQ(record, c.ok ? c.record : untouched);
        EXPECT_EQ(text, c.text);  // the caller's text is left as it was
    }
}

TEST(IpRecordToAddr, FormatsDottedDecimalWithinItsBuffer) {
    const std::pair<IpRecord, const char*> cases[] = {
        {{10, 0, 0, 1}, "10.0.0.1"},
        {{255, 255, 255, 255}, "255.255.255.255"},
        {{0, 0, 0, 0}, "0.0.0.0"},
    };
    for (auto [record, expected] : cases) {
        BYTE text[IP_TEXT_SIZE];
        ip_record2ip_addr(record.data(), text);
        EXPECT_STREQ(reinterpret_cast<char*>(text), expected);
    }
}

struct MacCase {
    const char* text;
    bool ok;
    MacRecord record;
};

TEST(MacAddrToRecord, AcceptsAndRejectsAsTheFormatSays) {
    const MacRecord sample = {0x02, 0x1A, 0x2B, 0xAB, 0xCD, 0xEF};
    const MacCase cases[] = {
        {"02:1A:2B:AB:cd:ef", true, sample},
        {"021A2BABCDEF", true, sample},
        {"021a2babcdef", true, sample},
        {"FF:FF:FF:FF:FF:FF", true, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"02:1A:2BABCDEF::", false, {}},      // 16 characters
        {"02:1A:2BABCDEF:::", true, sample},  // twelve digits found before the tail
        {"02-1A-2B-AB-CD-EF", false, {}},
        {"021A:2B:AB:CD:EF", false, {}},   // 16 characters
        {"021:A:2B:AB:CD:EF", false, {}},  // colon at position 3
        {"02::1A:2B:AB:CDEF", false, {}},  // two colons in a row
        {"02:1A:2B:ABC", false, {}},       // 12 characters, only 9 digits
        {"02:1A:2B:AB:CD:E:", false, {}},  // colon at position 16
        {"G2:1A:2B:AB:CD:EF", false, {}},
        {"021A2BABCDEF0", false, {}},
        {"", false, {}},
    };
    for (const MacCase& c : cases) {
        SCOPED_TRACE(c.text);
        MacRecord record;
        record.fill(0xEE);
        EXPECT_EQ(mac_addr2mac_record(c.text, record.data()), c.ok ? 0 : 1);
        MacRecord untouched;
        untouched.fill(0xEE);
        EXPECT_EQ(record, c.ok ? c.record : untouched);
    }
}

TEST(MacRecordToAddr, FormatsUpperCaseHexWithinItsBuffer) {
    MacRecord record = {0x02, 0x1a, 0x2b, 0xab, 0xcd, 0xef};
    BYTE text[MAC_TEXT_SIZE];
    mac_record2mac_addr(record.data(), text);
    EXPECT_STREQ(reinterpret_cast<char*>(text), "02:1A:2B:AB:CD:EF");
}

}  // namespace
