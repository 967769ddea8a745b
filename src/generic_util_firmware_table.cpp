// Constant data of the firmware identity.
#include "generic_util_firmware_table.h"

namespace {

using M = FirmwareMaker;

// Rows run by the second character, then the first; series '0' has no 'A' or 'B' rows. Every row
// but '6' of series '2' carries '1' as its third character. The number is not unique: rows '8' to
// 'F' of series '2' all carry 255, so it cannot tell those rows apart.
constexpr FirmwareSignature signatureCells[] = {
    // Series '0': the oldest families share this column.
    {'0', '0', '1', 5, M::Peppercon},
    {'1', '0', '1', 6, M::Peppercon},
    {'2', '0', '1', 9, M::Peppercon},
    {'3', '0', '1', 7, M::Peppercon},
    {'4', '0', '1', 10, M::AMI},
    {'5', '0', '1', 10, M::AMI},
    {'6', '0', '1', 11, M::AMI},
    {'7', '0', '1', 13, M::ATEN},
    {'8', '0', '1', 8, M::Peppercon},
    {'9', '0', '1', 12, M::AMI},
    {'C', '0', '1', 14, M::ATEN},
    {'D', '0', '1', 15, M::AMI},
    {'E', '0', '1', 16, M::ATEN},
    {'F', '0', '1', 17, M::ATEN},
    // Series '1'.
    {'0', '1', '1', 18, M::ATEN},
    {'1', '1', '1', 19, M::ATEN},
    {'2', '1', '1', 20, M::ATEN},
    {'3', '1', '1', 21, M::ATEN},
    {'4', '1', '1', 22, M::ATEN},
    {'5', '1', '1', 23, M::ATEN},
    {'6', '1', '1', 26, M::ATEN},
    {'7', '1', '1', 27, M::ATEN},
    {'8', '1', '1', 24, M::ATEN},
    {'9', '1', '1', 25, M::ATEN},
    {'A', '1', '1', 28, M::ATEN},
    {'B', '1', '1', 29, M::ATEN},
    {'C', '1', '1', 30, M::ATEN},
    {'D', '1', '1', 31, M::ATEN},
    {'E', '1', '1', 32, M::ATEN},
    {'F', '1', '1', 33, M::ATEN},
    // Series '2'; generation '6' carries '2' in byte 3.
    {'0', '2', '1', 34, M::ATEN},
    {'1', '2', '1', 35, M::ATEN},
    {'2', '2', '1', 36, M::ATEN},
    {'3', '2', '1', 37, M::ATEN},
    {'4', '2', '1', 38, M::ATEN},
    {'5', '2', '1', 39, M::ATEN},
    {'6', '2', '2', 40, M::ATEN},
    {'7', '2', '1', 41, M::ATEN},
    {'8', '2', '1', 255, M::ATEN},
    {'9', '2', '1', 255, M::ATEN},
    {'A', '2', '1', 255, M::ATEN},
    {'B', '2', '1', 255, M::ATEN},
    {'C', '2', '1', 255, M::ATEN},
    {'D', '2', '1', 255, M::ATEN},
    {'E', '2', '1', 255, M::ATEN},
    {'F', '2', '1', 255, M::ATEN},
};

// Each code picks its line and the detail printed after it: 0x57 is followed by lines from
// selfTestFailedDeviceLines, 0x58 by a failure code.
constexpr SelfTestResultText selfTestResultCells[] = {
    {0x55, "Selftest: Passed.", SelfTestDetail::None},
    {0x56, "Selftest: Not implemented.", SelfTestDetail::None},
    {0x57, "Selftest: Device corrupted.", SelfTestDetail::FailedDevices},
    {0x58, "Selftest: Fatal error.", SelfTestDetail::FailureCode},
    {0xFF, "Selftest: N/A.", SelfTestDetail::None},
};

}  // namespace

// The span takes its length from the array, 46 rows, so adding a row changes no count.
const std::span<const FirmwareSignature> firmwareSignatures{signatureCells};

// Both prefixes are sized by header constants; an initializer shorter than its size is
// zero-padded, and a longer one does not compile.
const BYTE osaGUIDPrefix[OSA_GUID_PREFIX_SIZE] = {0x20, 0x00, 0x0E, 0x40, 0x02, 0x7F, 0x78, 0x08};
const BYTE pepperconGUIDPrefix[PEPPERCON_GUID_PREFIX_SIZE] = {0x02, 0x00, 0x00, 0xFF, 0xFE, 0x00};

const std::span<const SelfTestResultText> selfTestResults{selfTestResultCells};
// Kept outside selfTestResults, so that span never holds code 0x00; like 0x58, it asks for a
// failure code.
const SelfTestResultText selfTestDeviceSpecific = {0x00, "Selftest: Device specific.",
                                                   SelfTestDetail::FailureCode};

// Indexed by bit number: a byte of 0x05 selects the lines for bits 0 and 2.
const char* const selfTestFailedDeviceLines[8] = {
    " -> Controller operational firmware corrupted.",  // bit 0
    " -> Controller update boot block corrupted.",     // bit 1
    " -> Internal Use Area corrupted.",                // bit 2
    " -> SDR repository empty.",                       // bit 3
    " -> IPMB signal lines do not respond.",           // bit 4
    " -> FRU device not accessible.",                  // bit 5
    " -> SDR repository not accessible.",              // bit 6
    " -> SEL device not accessible.",                  // bit 7
};
