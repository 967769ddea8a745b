// Host and chassis controls: fan speed mode, BMC host name, system lockdown, chassis
// intrusion, and restarting or shutting down the host to a one-time boot device.
#include "generic_util.h"

#include <cstdio>
#include <cstring>

#include "cvnipmi.h"
#include "tolvan.h"

namespace {


constexpr BYTE CMD_CHASSIS_CONTROL = 0x02;
constexpr BYTE CMD_SET_BOOT_OPTIONS = 0x08;
constexpr BYTE CMD_CLEAR_INTRUSION = 0x03;
constexpr BYTE CMD_FAN_MODE = 0x45;
constexpr BYTE CMD_HOST_NAME = 0x47;
constexpr BYTE CMD_LOCKDOWN = 0xA0;

constexpr BYTE BOOT_PARAM_FLAGS = 0x05;
constexpr BYTE CONTROL_HARD_RESET = 0x03;
constexpr BYTE CONTROL_SOFT_SHUTDOWN = 0x05;

// Result of a restart whose boot-option write failed or whose index is outside the table.
constexpr BYTE RESTART_FAILED = 11;

// Room for the host name as printed: 31 characters and the terminator.
constexpr int HOST_NAME_SIZE = 32;

// Only the completion code comes back; the answer data is dropped.
BYTE request(BYTE netFn, BYTE cmd, BYTE* data, int dataLength) {
    BYTE respBuf[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    return runIpmiCmd(BMC_SLAVE_ADDR, netFn, cmd, data, dataLength, respBuf, &respLength);
}

BYTE setBootFlags(const boot_device& device) {
    // Parameter selector 5 followed by five flag bytes, of which the boot device entry supplies
    // the first two and the rest are zero.
    BYTE data[6] = {BOOT_PARAM_FLAGS, device.bootFlags1, device.bootFlags2, 0x00, 0x00, 0x00};
    return request(NETFN_CHASSIS, CMD_SET_BOOT_OPTIONS, data, sizeof(data));
}

BYTE chassisControl(BYTE action) {
    BYTE data[1] = {action};
    return request(NETFN_CHASSIS, CMD_CHASSIS_CONTROL, data, sizeof(data));
}

// Writes the one-time boot device (index 1 and up), then sends the chassis control.
BYTE restartHost(int index, BYTE action) {
    const boot_device* device = findBootDevice(index);
    // An index outside the table sends nothing to the BMC.
    if (device == nullptr) {
        std::printf("Index out of bound! (0~14)\n");
        return RESTART_FAILED;
    }
    // Entries that do not write boot flags go straight to the chassis control; a failed write
    // stops here, so the host is never reset or shut down after it.
    if (device->writesBootFlags && setBootFlags(*device) != 0) return RESTART_FAILED;
    return chassisControl(action);
}

int reportRestart(BYTE result) {
    // A nonzero result, whether RESTART_FAILED or a completion code from the chassis control, is
    // printed with the message and gives EXIT_REQUEST_FAILED.
    if (result != 0) {
        printOtherErrorMessage("Failed to reboot from device", result);
        return EXIT_REQUEST_FAILED;
    }
    return doneAndReturnZero();
}

}  // namespace

const char* fanSpeedModeName(BYTE mode) {
    // A mode at or past FAN_SPEED_MODE_COUNT gives an empty name, so the current mode prints as "[
    // Mode ]".
    return mode < FAN_SPEED_MODE_COUNT ? fanSpeedModes[mode].name : "";
}

const boot_device* findBootDevice(int index) {
    if (index < 0 || index >= BOOT_DEVICE_COUNT) return nullptr;
    return &bootDevices[index];
}

BYTE getFanSpeedMode(BYTE* mode) {
    // The first data byte selects the sub-function of the fan mode command: 0 reads the mode, 1
    // sets it and 2 reads the capability mask.
    BYTE data[1] = {0x00};
    BYTE respBuf[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    BYTE cc = runIpmiCmd(BMC_SLAVE_ADDR, NETFN_OEM, CMD_FAN_MODE, data, sizeof(data), respBuf,
                         &respLength);
    if (cc != 0) return cc;
    // An answer without the mode byte counts as garbled.
    if (respLength < 1) return CC_UNSPECIFIED_ERROR;
    *mode = respBuf[0];
    return 0;
}

BYTE setFanSpeedMode(BYTE mode) {
    BYTE data[2] = {0x01, mode};
    return request(NETFN_OEM, CMD_FAN_MODE, data, sizeof(data));
}

BYTE getFanSpeedModeCapabilityCommand(BYTE* respBuf, DWORD* respLength) {
    BYTE data[1] = {0x02};
    return runIpmiCmd(BMC_SLAVE_ADDR, NETFN_OEM, CMD_FAN_MODE, data, sizeof(data), respBuf,
                      respLength);
}

void printFanSpeedModeList(BYTE cc, const BYTE* capability, DWORD length) {
    // 0xFF is what firmware without the capability report answers.
    bool known = cc == 0 && length == 1 && capability[0] != 0xFF;
    // Only a one-byte answer to a successful request is taken as a capability mask.
    std::printf("%s\n", known ? "Supported Fan modes:" : "Fan Modes:");
    for (int mode = 0; mode < FAN_SPEED_MODE_COUNT; ++mode) {
        // Bit n of the mask stands for mode n: a mask of 0x05 lists modes 0 and 2; without a mask
        // every mode is listed.
        if (known && (capability[0] & (1u << mode)) == 0) continue;
        std::printf("%s\n", fanSpeedModes[mode].listName);
    }
}

void printFanSpeedParameter() {
    BYTE respBuf[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    BYTE cc = getFanSpeedModeCapabilityCommand(respBuf, &respLength);
    printFanSpeedModeList(cc, respBuf, respLength);
}

BYTE getHostName(char* hostName, int size) {
    // Sub-function 2 of the host name command reads the name; setHostName uses 1.
    BYTE data[1] = {0x02};
    BYTE respBuf[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    BYTE cc = runIpmiCmd(BMC_SLAVE_ADDR, NETFN_OEM, CMD_HOST_NAME, data, sizeof(data), respBuf,
                         &respLength);
    // A size below 1 returns the completion code without touching the buffer.
    if (cc != 0 || size < 1) return cc;
    // A longer name is cut to what the buffer holds.
    DWORD count = respLength < static_cast<DWORD>(size - 1) ? respLength : size - 1;
    // With size 32 and a 40-byte answer, 31 bytes are copied and the zeroed buffer supplies the
    // terminator.
    std::memset(hostName, 0, size);
    std::memcpy(hostName, respBuf, count);
    return 0;
}

BYTE setHostName(char* hostName) {
    // The length excludes the terminator, which is not sent.
    size_t nameLength = std::strlen(hostName);
    // The sub-function byte and the name must fit one request.
    if (nameLength > static_cast<size_t>(IPMI_REQUEST_DATA_MAX - 1)) {
        return CC_REQUEST_DATA_LENGTH_INVALID;
    }
    BYTE data[IPMI_REQUEST_DATA_MAX];
    data[0] = 0x01;
    std::memcpy(data + 1, hostName, nameLength);
    return request(NETFN_OEM, CMD_HOST_NAME, data, static_cast<int>(nameLength) + 1);
}

BYTE setSystemLockdownMode(BYTE mode) {
    BYTE data[3] = {0x35, 0x01, mode};
    return request(NETFN_OEM, CMD_LOCKDOWN, data, sizeof(data));
}

BYTE clearChassisIntrusion() {
    return request(NETFN_OEM, CMD_CLEAR_INTRUSION, nullptr, 0);
}

BYTE rebootFromDevice(int index) {
    return restartHost(index, CONTROL_HARD_RESET);
}
BYTE softShutDown(int index) {
    return restartHost(index, CONTROL_SOFT_SHUTDOWN);
}

int bmc_GetFanSpeedMode() {
    BYTE mode = 0;
    BYTE cc = getFanSpeedMode(&mode);
    if (cc != 0) {
        printGetErrorMessage("fan speed mode", cc);
        return EXIT_REQUEST_FAILED;
    }
    std::printf("Current Fan Speed Mode is [ %s Mode ]\n\n", fanSpeedModeName(mode));
    printFanSpeedParameter();
    return EXIT_OK;
}

int bmc_SetFanSpeedMode(int mode) {
    // Only the low byte is sent: 257 selects mode 1.
    BYTE cc = setFanSpeedMode(static_cast<BYTE>(mode & 0xFF));
    if (cc != 0) {
        printSetErrorMessage("fan speed mode", cc);
        return EXIT_REQUEST_FAILED;
    }
    return doneAndReturnZero();
}

int bmc_GetHostName() {
    char hostName[HOST_NAME_SIZE];
    BYTE cc = getHostName(hostName, sizeof(hostName));
    if (cc != 0) {
        printGetErrorMessage("Get HostName command failed", cc);
        return EXIT_REQUEST_FAILED;
    }
    std::printf("%s\n", hostName);
    return EXIT_OK;
}

int bmc_SetHostName(char* name) {
    BYTE cc = setHostName(name);
    if (cc != 0) {
        printGetErrorMessage("Set HostName command failed", cc);
        return EXIT_REQUEST_FAILED;
    }
    return doneAndReturnZero();
}

int bmc_GetSystemLockdownMode() {
    BYTE mode = 255;
    // Any failure of the read is reported as not supported; the completion code is not shown.
    if (getSystemLockdownMode(&mode) != 0) {
        printNotSupportedMessage();
        return EXIT_NOT_SUPPORTED;
    }
    // Only 0 and 1 have names; any other mode prints "Unknown".
    const char* text = mode == 0 ? "Unlocked" : mode == 1 ? "Locked" : "Unknown";
    std::printf("%s: %s\n", "System Lockdown Mode", text);
    return EXIT_OK;
}

int bmc_SetSystemLockdownMode(int mode) {
    // As with the read, a failed write is reported as not supported.
    if (setSystemLockdownMode(static_cast<BYTE>(mode & 0xFF)) != 0) {
        printNotSupportedMessage();
        return EXIT_NOT_SUPPORTED;
    }
    return doneAndReturnZero();
}

int bmc_ClearChassisIntrusion() {
    BYTE cc = clearChassisIntrusion();
    if (cc != 0) {
        printOtherErrorMessage("Failed to clear chassis intrusion", cc);
        return EXIT_REQUEST_FAILED;
    }
    return doneAndReturnZero();
}

// Hard reset after the boot device write; bmc_SystemSoftShutDown does the same with a soft
// shutdown.
int bmc_SystemReset(int index) {
    return reportRestart(rebootFromDevice(index));
}
int bmc_SystemSoftShutDown(int index) {
    return reportRestart(softShutDown(index));
}
