// Firmware family recognition from the signature in the system GUID.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "generic_util.h"

namespace {

using Guid = std::array<BYTE, 16>;

constexpr BYTE NONE = FIRMWARE_NOT_RECOGNISED;

// GUID bytes 0-5 as characters; bytes 6-15 are filler the signature test never looks at.
Guid guidOf(const char prefix[6]) {
    Guid guid;
    for (int i = 0; i < 16; ++i) guid[i] = static_cast<BYTE>(0xA5 ^ i);
    for (int i = 0; i < 6; ++i) guid[i] = static_cast<BYTE>(prefix[i]);
    return guid;
}

struct Recognition {
    BYTE code = NONE;
    std::string by;  // the recogniser that claimed the GUID; every other one must answer 121
};

// The recognisers in the order the firmware identification runs them.
Recognition recognise(Guid guid) {
    const std::pair<const char*, BYTE (*)(BYTE*)> recognisers[] = {{"OSA", isOSAGUID},
                                                                   {"Peppercon", isPepperconGUID},
                                                                   {"AMI", isAMIGUID},
                                                                   {"ATEN", isATENGUID}};
    Recognition result;
    for (auto [name, fn] : recognisers) {
        BYTE code = fn(guid.data());
        if (code == NONE) continue;
        EXPECT_EQ(result.code, NONE) << name << " also claims the GUID";
        result = {code, name};
    }
    return result;
}

// The signature table: generation (byte 0) down, series (byte 1) "0", "1", "2" across; the
// "0" column names its family.
struct Row {
    char generation;
    BYTE series0;
    const char* family0;
    BYTE series1;
    BYTE series2;
};

const Row signatureTable[] = {
    {'0', 5, "Peppercon", 18, 34},
    {'1', 6, "Peppercon", 19, 35},
    {'2', 9, "Peppercon", 20, 36},
    {'3', 7, "Peppercon", 21, 37},
    {'4', 10, "AMI", 22, 38},
    {'5', 10, "AMI", 23, 39},
    {'6', 11, "AMI", 26, NONE},
    {'7', 13, "ATEN", 27, 41},
    {'8', 8, "Peppercon", 24, 255},
    {'9', 12, "AMI", 25, 255},
    {'A', NONE, "", 28, 255},
    {'B', NONE, "", 29, 255},
    {'C', 14, "ATEN", 30, 255},
    {'D', 15, "AMI", 31, 255},
    {'E', 16, "ATEN", 32, 255},
    {'F', 17, "ATEN", 33, 255},
    // Any other generation from '8' upwards only has the newer ATEN fall-back.
    {':', NONE, "", NONE, 255},
    {'@', NONE, "", NONE, 255},
    {'G', NONE, "", NONE, 255},
    {'a', NONE, "", NONE, 255},
    {'\x7F', NONE, "", NONE, 255},
    {'\xFF', NONE, "", NONE, 255},
    // Below that nothing unlisted is recognised.
    {'/', NONE, "", NONE, NONE},
    {' ', NONE, "", NONE, NONE},
};

TEST(FirmwareSignature, EveryCellOfTheTable) {
    for (const Row& row : signatureTable) {
        const std::pair<char, BYTE> cells[] = {
            {'0', row.series0}, {'1', row.series1}, {'2', row.series2}};
        for (auto [series, code] : cells) {
            const char prefix[6] = {row.generation, series, '0', '1', 'V', 'C'};
            SCOPED_TRACE(std::string("GUID ") + std::string(prefix, 6));
            Recognition got = recognise(guidOf(prefix));
            EXPECT_EQ(got.code, code);
            if (code != NONE) {
                EXPECT_EQ(got.by, series == '0' ? row.family0 : "ATEN");
            }
        }
    }
}

TEST(FirmwareSignature, ExceptionsAndNearMisses) {
    const std::pair<const char*, BYTE> cases[] = {
        {"6202VC", 40},                      // the one cell with '2' in byte 3
        {"6201VC", NONE},                    // ... which therefore does not take '1'
        {"6212VC", NONE}, {"7202VC", NONE},  // below '8' series '2' knows only its cells
        {"G203VC", 255},                     // fall-back: byte 3 from '1' upwards
        {"8205VC", 255},  {"F2\x30\xFFVC", 255}, {"8200VC", NONE},  // byte 3 below '1'
        {"9002VC", NONE},                    // series '0' and '1' need byte 3 '1'
        {"C112VC", NONE}, {"9011VC", NONE},  // byte 2 must be '0'
        {"901Vvc", NONE}, {"9001Vc", NONE},  // bytes 4 and 5 are "VC", upper case
        {"9001CV", NONE}, {"a001VC", NONE},  // generations are upper-case characters
        {"d101VC", NONE}, {"9301VC", NONE},  // no series '3'
        {"0/01VC", NONE},
    };
    for (auto [prefix, code] : cases) {
        SCOPED_TRACE(std::string("GUID ") + std::string(prefix, 6));
        EXPECT_EQ(recognise(guidOf(prefix)).code, code);
    }
}

TEST(FirmwareSignature, WholePrefixFamilies) {
    Guid osa = {0x20, 0x00, 0x0E, 0x40, 0x02, 0x7F, 0x78, 0x08, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(recognise(osa).code, 3);
    EXPECT_EQ(recognise(osa).by, "OSA");
    osa[7] = 0x09;  // the whole eight-byte prefix counts
    EXPECT_EQ(recognise(osa).code, NONE);

    Guid peppercon = {0x02, 0x00, 0x00, 0xFF, 0xFE, 0x00, 0x11, 0x22};
    EXPECT_EQ(recognise(peppercon).code, 4);
    EXPECT_EQ(recognise(peppercon).by, "Peppercon");
    peppercon[5] = 0x01;
    EXPECT_EQ(recognise(peppercon).code, NONE);
}

}  // namespace
