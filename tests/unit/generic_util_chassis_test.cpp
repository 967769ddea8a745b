// Host and chassis controls: the fan mode list and the boot device lookup.
#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "generic_util.h"

namespace {

// One call of printFanSpeedModeList: the completion code, the answer bytes, and the exact stdout
// expected.
struct FanListCase {
    const char* what;
    BYTE cc;
    std::vector<BYTE> answer;
    const char* expected;
};

constexpr const char* kAllModes =
    "Fan Modes:\n0:Standard\n1:Full\n2:Optimal\n3:PUE2 Optimal\n4:Heavy IO\n5:PUE3 Optimal\n";

// The supported-mode list is printed only when cc is 0, exactly one byte came back and that byte
// is not 0xFF. Bit n names mode n for n from 0 to 5, so 0x0D lists modes 0, 2 and 3. In every
// other case the full mode list is printed.
TEST(FanSpeedModeList, ListsSupportedModesOnlyForOneMeaningfulByte) {
    const FanListCase cases[] = {
        {"bits 0, 2, 3",
         0x00,
         {0x0D},
         "Supported Fan modes:\n0:Standard\n2:Optimal\n3:PUE2 Optimal\n"},
        {"bits 6 and 7 name no mode", 0x00, {0xC2}, "Supported Fan modes:\n1:Full\n"},
        {"no bit set", 0x00, {0x00}, "Supported Fan modes:\n"},
        {"all bits: not reported", 0x00, {0xFF}, kAllModes},
        {"request failed", 0xC1, {0x0D}, kAllModes},
        {"empty answer", 0x00, {}, kAllModes},
        {"two bytes", 0x00, {0x0D, 0x00}, kAllModes},
    };
    for (const FanListCase& c : cases) {
        // Output is captured per case, so each expected text is compared on its own.
        testing::internal::CaptureStdout();
        printFanSpeedModeList(c.cc, c.answer.data(), static_cast<DWORD>(c.answer.size()));
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.what;
    }
}

TEST(FanSpeedModeName, UnknownValuesHaveNoName) {
    EXPECT_STREQ(fanSpeedModeName(4), "Heavy IO speed");
    EXPECT_STREQ(fanSpeedModeName(5), "PUE3 IO speed");
    EXPECT_STREQ(fanSpeedModeName(6), "");
    EXPECT_STREQ(fanSpeedModeName(0xFF), "");
}

// Entry 0 exists but does not write boot flags, every later entry below BOOT_DEVICE_COUNT does,
// and -1, 15, 16 and the int extremes find nothing.
TEST(BootDevice, IndicesOutsideTheTableFindNothing) {
    for (int index : {-1, 15, 16, INT_MIN, INT_MAX})
        EXPECT_EQ(findBootDevice(index), nullptr) << index;
    ASSERT_NE(findBootDevice(0), nullptr);
    EXPECT_FALSE(findBootDevice(0)->writesBootFlags);
    for (int index = 1; index < BOOT_DEVICE_COUNT; ++index) {
        const boot_device* device = findBootDevice(index);
        ASSERT_NE(device, nullptr) << index;
        EXPECT_TRUE(device->writesBootFlags) << index;
    }
}

}  // namespace
