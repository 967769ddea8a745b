// Firmware identity and self-test: which BMC firmware family answers (from the signature in
// the system GUID), its revision and its self-test result. Companion files hold the LAN
// settings, resets and chassis controls.
#include "generic_util.h"

#include <cstdio>
#include <cstring>

#include "cvnipmi.h"
#include "generic_util_firmware_table.h"
#include "platform.h"
#include "tolvan.h"

// The firmware code that getIPMIVersion last settled on; bmc_GetFirmwareRevision and
// isSupportedIPMISummary read it after calling getIPMIVersion.
BYTE version = 0;

namespace {

constexpr BYTE CMD_GET_DEVICE_ID = 0x01;
constexpr BYTE CMD_GET_SELF_TEST_RESULTS = 0x04;
constexpr BYTE CMD_GET_CHANNEL_AUTH_CAPABILITIES = 0x38;
constexpr BYTE CMD_GET_SYSTEM_GUID = 0x37;
constexpr BYTE CMD_OEM_FIRMWARE_REVISION = 0x20;

constexpr BYTE LAN_CHANNEL = 0x01;
constexpr BYTE PRIVILEGE_CALLBACK = 0x01;
constexpr BYTE AUTH_CAPABILITIES_IPMI20_FORM = 0x80;

// Device ID bytes the printers use.
constexpr DWORD DEVICE_ID_FIRMWARE_BYTES = 4;  // bytes 2 and 3
constexpr DWORD DEVICE_ID_AUX_INDEX = 11;      // first auxiliary revision byte

// One request to the BMC; a success carrying fewer than `needed` data bytes counts as a
// garbled answer, so nothing past what was received is ever decoded.
BYTE request(BYTE netFn, BYTE cmd, BYTE* data, int dataLength, BYTE* respBuf, DWORD* respLength,
             DWORD needed) {
    BYTE cc = runIpmiCmd(BMC_SLAVE_ADDR, netFn, cmd, data, dataLength, respBuf, respLength);
    // A `needed` of zero accepts an answer of any length.
    if (cc == 0 && *respLength < needed) return CC_UNSPECIFIED_ERROR;
    return cc;
}

bool hasSignatureFrame(const BYTE* guid) {
    // GUID bytes 2, 4 and 5 must hold the fixed signature values before bytes 0, 1 and 3 are
    // looked up in the table.
    return guid[2] == SIGNATURE_BYTE2 && guid[4] == SIGNATURE_BYTE4 && guid[5] == SIGNATURE_BYTE5;
}

// The code of the signature cell that `guid` carries, when that cell belongs to `maker`.
BYTE signatureCode(const BYTE* guid, FirmwareMaker maker) {
    if (!hasSignatureFrame(guid)) return FIRMWARE_NOT_RECOGNISED;
    // The first cell of the maker whose generation, series and revision equal GUID bytes 0, 1 and
    // 3 gives the code.
    for (const FirmwareSignature& cell : firmwareSignatures) {
        if (cell.maker == maker && cell.generation == guid[0] && cell.series == guid[1] &&
            cell.revision == guid[3])
            return cell.code;
    }
    return FIRMWARE_NOT_RECOGNISED;
}

int32_t littleEndianInt32(const BYTE* bytes) {
    // Least significant byte first, then read as signed: FB FF FF FF gives -5.
    uint32_t value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

// AMI code 15 has no revision form of its own and prints nothing.
bool usesStandardPrinter(BYTE code) {
    return code == 2 || code == 3 || code == 10 || code == 11 ||
           (code >= 13 && code <= 41 && code != 15) || code == FIRMWARE_ATEN_NEWER;
}

}  // namespace

BYTE getSystemGUIDCommand(BYTE* respBuf, DWORD* respLength) {
    return request(NETFN_APP, CMD_GET_SYSTEM_GUID, nullptr, 0, respBuf, respLength, 8);
}

BYTE getIPMIDeviceId(BYTE* respBuf, DWORD* respLength) {
    return request(NETFN_APP, CMD_GET_DEVICE_ID, nullptr, 0, respBuf, respLength, 0);
}

BYTE getIPMIRMCPPlus(BYTE* respBuf, DWORD* respLength) {
    BYTE data[] = {AUTH_CAPABILITIES_IPMI20_FORM | LAN_CHANNEL, PRIVILEGE_CALLBACK};
    // Bit 7 of the channel byte asks for the IPMI 2.0 form of the answer; four data bytes are
    // needed because getIPMIVersion tests bytes 1 and 3.
    return request(NETFN_APP, CMD_GET_CHANNEL_AUTH_CAPABILITIES, data, sizeof(data), respBuf,
                   respLength, 4);
}

BYTE getIPMIRMCP(BYTE* respBuf, DWORD* respLength) {
    BYTE data[] = {LAN_CHANNEL, PRIVILEGE_CALLBACK};
    return request(NETFN_APP, CMD_GET_CHANNEL_AUTH_CAPABILITIES, data, sizeof(data), respBuf,
                   respLength, 0);
}

BYTE getOEMIPMIFirmwareRevision(BYTE* respBuf, DWORD* respLength) {
    // Twelve bytes are needed because printIPMIOEMFirmwareRevision decodes three four-byte
    // integers from them.
    return request(NETFN_OEM_FIRMWARE, CMD_OEM_FIRMWARE_REVISION, nullptr, 0, respBuf, respLength,
                   12);
}

BYTE getSelfTest(BYTE* respBuf) {
    DWORD respLength = 0;
    // Two bytes are needed because printSelfTestResult reads the result byte and the detail byte.
    return request(NETFN_APP, CMD_GET_SELF_TEST_RESULTS, nullptr, 0, respBuf, &respLength, 2);
}

BYTE isOSAGUID(BYTE* guid) {
    return std::memcmp(guid, osaGUIDPrefix, OSA_GUID_PREFIX_SIZE) == 0 ? 3
                                                                       : FIRMWARE_NOT_RECOGNISED;
}

BYTE isPepperconGUID(BYTE* guid) {
    // A GUID that starts with this prefix gives code 4 without consulting the signature table.
    if (std::memcmp(guid, pepperconGUIDPrefix, PEPPERCON_GUID_PREFIX_SIZE) == 0) return 4;
    return signatureCode(guid, FirmwareMaker::Peppercon);
}

BYTE isAMIGUID(BYTE* guid) {
    return signatureCode(guid, FirmwareMaker::AMI);
}

BYTE isATENGUID(BYTE* guid) {
    BYTE code = signatureCode(guid, FirmwareMaker::ATEN);
    if (code != FIRMWARE_NOT_RECOGNISED) return code;
    // A signature-framed GUID missing from the table still counts as newer ATEN firmware when its
    // series byte matches and its revision and generation bytes reach the minimums.
    if (hasSignatureFrame(guid) && guid[1] == ATEN_FALLBACK_SERIES &&
        guid[3] >= ATEN_FALLBACK_MIN_REVISION && guid[0] >= ATEN_FALLBACK_MIN_GENERATION)
        return FIRMWARE_ATEN_NEWER;
    return FIRMWARE_NOT_RECOGNISED;
}

BYTE getIPMIVersion() {
    BYTE resp[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    if (getSystemGUIDCommand(resp, &respLength) == 0) {
        // The recognisers run in this order and the first code other than FIRMWARE_NOT_RECOGNISED
        // stays in `version`; a failed GUID request skips them all.
        for (BYTE (*recognise)(BYTE*) : {isOSAGUID, isPepperconGUID, isAMIGUID, isATENGUID}) {
            version = recognise(resp);
            if (version != FIRMWARE_NOT_RECOGNISED) return 0;
        }
    }

    // No signature: a generic BMC, recognised as IPMI 2.0 by its capabilities.
    if (getIPMIRMCPPlus(resp, &respLength) == 0) {
        // Bit 7 of data byte 1 and bit 1 of data byte 3 must both be set; a successful answer
        // without them goes on to the plain capability request, not to Device ID.
        if ((resp[3] & 0x02) != 0 && (resp[1] & 0x80) != 0) {
            version = FIRMWARE_GENERIC_IPMI20;
            return 0;
        }
    } else if (getIPMIDeviceId(resp, &respLength) == 0 && respLength > 2 && resp[2] == 2) {
        version = FIRMWARE_GENERIC_IPMI20;
        return 0;
    }

    BYTE cc = getIPMIRMCP(resp, &respLength);
    // From here the BMC is unrecognised; the call still succeeds if the plain capability request
    // or Device ID completes, so a nonzero result means both failed.
    version = FIRMWARE_NOT_RECOGNISED;
    if (cc == 0) return 0;
    return getIPMIDeviceId(resp, &respLength);
}

bool isAmiFirmware(BYTE code) {
    return code == 10 || code == 11 || code == 12 || code == 15;
}

BOOL isR6Platform() {
    BYTE guid[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    if (getSystemGUIDCommand(guid, &respLength) != 0) return FALSE;
    // Bytes 0 and 1 are compared as characters: byte 1 above '1' suffices, and with byte 1 equal
    // to '1' byte 0 must be past 'A' and not 'E', so 'B','1' gives TRUE and 'E','1' gives FALSE.
    if (guid[1] > '1') return TRUE;
    if (guid[1] == '1') return guid[0] > 'A' && guid[0] != 'E';
    return FALSE;
}

BOOL isSupportedIPMISummary() {
    // A failed detection counts as supported; codes 3 to 12 and 15 do not.
    if (getIPMIVersion() != 0) return TRUE;
    return (version >= 3 && version <= 12) || version == 15 ? FALSE : TRUE;
}

BYTE printIPMIStdFirmwareRevision() {
    BYTE resp[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    BYTE cc = getIPMIDeviceId(resp, &respLength);
    if (cc != 0) return cc;
    if (respLength < DEVICE_ID_FIRMWARE_BYTES) return CC_UNSPECIFIED_ERROR;
    std::printf("Firmware Version: ");
    // The auxiliary byte is added only when the answer reaches it: resp[2]=1 and resp[3]=0x23
    // alone print " 1.23".
    if (respLength > DEVICE_ID_AUX_INDEX)
        std::printf("%2d.%02x.%02x\n", resp[2], resp[3], resp[DEVICE_ID_AUX_INDEX]);
    else
        std::printf("%2d.%02x\n", resp[2], resp[3]);
    return 0;
}

BYTE printIPMIR3FirmwareRevision() {
    BYTE resp[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    BYTE cc = getIPMIDeviceId(resp, &respLength);
    if (cc != 0) return cc;
    // The R3 form needs the auxiliary byte and prints it in decimal after two hexadecimal bytes.
    if (respLength <= DEVICE_ID_AUX_INDEX) return CC_UNSPECIFIED_ERROR;
    std::printf("Firmware Version: %02x.%02x.%.2d\n", resp[2], resp[3], resp[DEVICE_ID_AUX_INDEX]);
    return 0;
}

BYTE printIPMIOEMFirmwareRevision() {
    BYTE resp[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    BYTE cc = getOEMIPMIFirmwareRevision(resp, &respLength);
    if (cc != 0) return cc;
    // Each number is shown whole: "-05" or "12345" rather than a cut-off field.
    char fields[3][16];
    // The numbers are the little-endian signed integers at data bytes 0, 4 and 8; the precision
    // pads each to at least two digits.
    for (int i = 0; i < 3; ++i)
        std::snprintf(fields[i], sizeof(fields[i]), "%.2ld",
                      static_cast<long>(littleEndianInt32(resp + 4 * i)));
    std::printf("Firmware Version: %s.%s.%s", fields[0], fields[1], fields[2]);
    return 0;
}

int bmc_GetFirmwareRevision() {
    BYTE cc = getIPMIVersion();
    if (cc == 0) {
        // Codes 4 to 9 use the OEM revision command and 12 the R3 form; a code outside the three
        // groups prints nothing and still returns EXIT_OK.
        if (usesStandardPrinter(version))
            cc = printIPMIStdFirmwareRevision();
        else if (version >= 4 && version <= 9)
            cc = printIPMIOEMFirmwareRevision();
        else if (version == 12)
            cc = printIPMIR3FirmwareRevision();
    }
    if (cc != 0) {
        printGetErrorMessage("IPMI firmware revision", cc);
        return EXIT_REQUEST_FAILED;
    }
    return EXIT_OK;
}

void printSelfTestResult(BYTE* testResult) {
    const SelfTestResultText* text = &selfTestDeviceSpecific;
    // The loop does not stop at a match, so the last entry with the same result byte wins; a
    // result byte with no entry keeps the device-specific text.
    for (const SelfTestResultText& candidate : selfTestResults) {
        if (candidate.result == testResult[0]) text = &candidate;
    }
    std::printf("%s\n", text->line);
    if (text->detail == SelfTestDetail::FailureCode) {
        std::printf("Failure code: %02Xh.\n", testResult[1]);
    } else if (text->detail == SelfTestDetail::FailedDevices) {
        // Failed devices are listed from bit 7 down, one line for each set bit of the detail byte.
        for (int bit = 7; bit >= 0; --bit) {
            if ((testResult[1] >> bit) & 1) std::printf("%s\n", selfTestFailedDeviceLines[bit]);
        }
    }
}

int bmc_GetSelfTest() {
    BYTE resp[IPMI_RESPONSE_DATA_MAX];
    BYTE cc = getSelfTest(resp);
    if (cc != 0) {
        printGetErrorMessage("Selftest result", cc);
        return EXIT_REQUEST_FAILED;
    }
    printSelfTestResult(resp);
    return EXIT_OK;
}

void cvn_sleep(unsigned int milliSeconds) {
    // Whole seconds only: 1500 ms sleeps one second and anything under 1000 ms none.
    platform::sleepSeconds(milliSeconds / 1000);
    std::fflush(stdout);
}
