// Constant data of the firmware identity: the GUID signatures of the BMC firmware families
// and the self-test result texts.
#pragma once

#include <span>

#include "tolvan_types.h"

enum class FirmwareMaker : BYTE { Peppercon, AMI, ATEN };

// One cell of the signature table. GUID bytes 2, 4 and 5 are the same in every cell.
struct FirmwareSignature {
    BYTE generation;  // GUID byte 0
    BYTE series;      // GUID byte 1
    BYTE revision;    // GUID byte 3
    BYTE code;
    FirmwareMaker maker;
};

constexpr BYTE SIGNATURE_BYTE2 = '0';
constexpr BYTE SIGNATURE_BYTE4 = 'V';
constexpr BYTE SIGNATURE_BYTE5 = 'C';

extern const std::span<const FirmwareSignature> firmwareSignatures;

// Newer ATEN signatures without a cell of their own: series '2', byte 3 from '1' upwards,
// generation from '8' upwards.
constexpr BYTE ATEN_FALLBACK_SERIES = '2';
constexpr BYTE ATEN_FALLBACK_MIN_REVISION = '1';
constexpr BYTE ATEN_FALLBACK_MIN_GENERATION = '8';

// Whole-prefix signatures of two older families.
constexpr int OSA_GUID_PREFIX_SIZE = 8;
constexpr int PEPPERCON_GUID_PREFIX_SIZE = 6;
extern const BYTE osaGUIDPrefix[OSA_GUID_PREFIX_SIZE];
extern const BYTE pepperconGUIDPrefix[PEPPERCON_GUID_PREFIX_SIZE];

// Self-test results (Get Self Test Results byte 0) and what follows their line.
enum class SelfTestDetail : BYTE { None, FailedDevices, FailureCode };
struct SelfTestResultText {
    BYTE result;
    const char* line;
    SelfTestDetail detail;
};
extern const std::span<const SelfTestResultText> selfTestResults;
extern const SelfTestResultText selfTestDeviceSpecific;  // any result not listed
// Lines for the set bits of byte 1 when a device is corrupted, indexed by bit number.
extern const char* const selfTestFailedDeviceLines[8];
