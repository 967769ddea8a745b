// BMC configuration and maintenance: LAN IPv4 settings, resets and factory defaults,
// firmware identity and self-test, host and chassis controls.
#pragma once

#include "tolvan_types.h"

// Firmware family of the BMC, set by getIPMIVersion.
extern BYTE version;

// LAN IPv4 (-m, -a, -k, -g, -dhcp, -garp, -vlan, -addrptl).
int bmc_GetIPandMac();
int bmc_SetIP(char* ip_addr);
int bmc_SetMac(char* mac_addr);
int bmc_GetSubnetMask();
int bmc_SetSubnetMask(char* ip_addr);
int bmc_GetGWIP();
int bmc_SetGWIP(char* ip_addr);
int bmc_GetDHCPStatus();
int bmc_SetDHCPStatus(int status);
int bmc_SetGratuitousARP(int status);
int bmc_GetVLan();
int bmc_SetVLan(int status, int tag);
int bmc_GetAddressProtocol();
int bmc_SetAddressProtocol(BYTE protocol);
BYTE getAddressProtocol(BYTE* protocol);

// Resets and factory defaults (-r, -fd, -fdl, -fde).
int bmc_ColdReset();
int bmc_FactoryDefault();
int bmc_FactoryDefaultAll();
int bmc_FactoryDefaultLan();
int bmc_RemoveFactoryPasswordSetting(BYTE option);
int bmc_RemoveFactoryPasswordSettingToADMIN();

// Firmware identity (-ver, -selftest).
BYTE getIPMIVersion();
BOOL isR6Platform();
// The AMI firmware codes: they restart to take a new MAC and have their own factory defaults.
bool isAmiFirmware(BYTE code);
BOOL isSupportedIPMISummary();
int bmc_GetFirmwareRevision();
int bmc_GetSelfTest();

// Host and chassis controls (-fan, -hostname, -lockdown, -clrint, -reset, -soft).
int bmc_GetFanSpeedMode();
int bmc_SetFanSpeedMode(int mode);
int bmc_GetHostName();
int bmc_SetHostName(char* name);
int bmc_GetSystemLockdownMode();
int bmc_SetSystemLockdownMode(int mode);
int bmc_ClearChassisIntrusion();
int bmc_SystemReset(int index);
int bmc_SystemSoftShutDown(int index);

// Sleeps milliSeconds / 1000 whole seconds, then flushes standard output.
void cvn_sleep(unsigned int milliSeconds);

// Resets and factory defaults: the wait for a restarting BMC and the request behind each
// operation (each returns the completion code).
int waitBMCWakeup();
BYTE coldReset();
BYTE ipmi20PlusVendderFactory();
BYTE ipmi20PlusVendderFactoryAll();
BYTE ipmi20PlusVendderFactoryLan();
BYTE ipmi20PlusVendderFactoryAllAMIR3();
BYTE ipmi20PlusVendderFactoryLanAMIR3();
BYTE ipmi20PlusFactory();
BYTE removeFactoryPasswordSetting(BYTE option);
BYTE removeFactoryPasswordSettingToADMIN();
// Outcome texts of the factory-default operations: completed, failed, IPMI 1.5 only.
extern const char* const resetDefaultMessage[3];

// Host and chassis controls: requests (each returns the completion code), tables and the
// fan mode list.
BYTE getFanSpeedMode(BYTE* mode);
BYTE setFanSpeedMode(BYTE mode);
BYTE getFanSpeedModeCapabilityCommand(BYTE* respBuf, DWORD* respLength);
BYTE getHostName(char* hostName, int size);
BYTE setHostName(char* hostName);
BYTE setSystemLockdownMode(BYTE mode);
BYTE clearChassisIntrusion();
BYTE rebootFromDevice(int index);
BYTE softShutDown(int index);
void printFanSpeedParameter();

// Fan speed modes by value; a mode's capability bit is its value.
struct fan_speed_mode {
    const char* name;      // shown by the get, inside "[ ... Mode ]"
    const char* listName;  // shown in the mode list
};
constexpr int FAN_SPEED_MODE_COUNT = 6;
extern const fan_speed_mode fanSpeedModes[FAN_SPEED_MODE_COUNT];
// The name of a mode value; "" for a value without one.
const char* fanSpeedModeName(BYTE mode);
// The mode list for the capability answer (completion code and data bytes): the supported
// modes when the BMC gave one meaningful byte, otherwise every mode.
void printFanSpeedModeList(BYTE cc, const BYTE* capability, DWORD length);

// One-time boot devices of -reset and -soft, by index; index 0 writes no boot options.
struct boot_device {
    BOOL writesBootFlags;
    BYTE bootFlags1;  // boot flags parameter, data byte 1
    BYTE bootFlags2;  // data byte 2
};
constexpr int BOOT_DEVICE_COUNT = 15;
extern const boot_device bootDevices[BOOT_DEVICE_COUNT];
// The table entry for an index, or nullptr when the index is outside the table.
const boot_device* findBootDevice(int index);

// Firmware codes of `version` that other operations test by name.
constexpr BYTE FIRMWARE_GENERIC_IPMI20 = 2;
constexpr BYTE FIRMWARE_NOT_RECOGNISED = 121;  // the character 'y'
constexpr BYTE FIRMWARE_ATEN_NEWER = 255;

// Firmware identity requests (respBuf holds IPMI_RESPONSE_DATA_MAX bytes). A successful
// answer too short for the bytes its users read is reported as CC_UNSPECIFIED_ERROR.
BYTE getSystemGUIDCommand(BYTE* respBuf, DWORD* respLength);        // at least 8 bytes
BYTE getIPMIDeviceId(BYTE* respBuf, DWORD* respLength);             // length unchecked
BYTE getIPMIRMCPPlus(BYTE* respBuf, DWORD* respLength);             // at least 4 bytes
BYTE getIPMIRMCP(BYTE* respBuf, DWORD* respLength);                 // completion code only
BYTE getOEMIPMIFirmwareRevision(BYTE* respBuf, DWORD* respLength);  // at least 12 bytes
BYTE getSelfTest(BYTE* respBuf);                                    // at least 2 bytes

// GUID recognisers (guid: at least 8 bytes); each returns a firmware code or 121.
BYTE isOSAGUID(BYTE* guid);
BYTE isPepperconGUID(BYTE* guid);
BYTE isAMIGUID(BYTE* guid);
BYTE isATENGUID(BYTE* guid);

// Revision printers: each reads what it prints and returns that request's completion code.
BYTE printIPMIStdFirmwareRevision();
BYTE printIPMIOEMFirmwareRevision();
BYTE printIPMIR3FirmwareRevision();
void printSelfTestResult(BYTE* testResult);  // testResult: at least 2 bytes

// LAN IPv4: records, texts and the VLAN state last read from the BMC.
constexpr int IP_RECORD_SIZE = 4;
constexpr int MAC_RECORD_SIZE = 6;
constexpr int IP_TEXT_SIZE = 16;   // "255.255.255.255" and the terminator
constexpr int MAC_TEXT_SIZE = 18;  // "AA:BB:CC:DD:EE:FF" and the terminator
extern int vLanStatus;
extern int vLanTag;

// Dotted IPv4 / colon MAC text <-> record; the text-to-record forms return 0 on success and 1
// on a malformed text, and leave the record untouched then.
int ip_addr2ip_record(const char* ip_addr, BYTE* ip_record);
void ip_record2ip_addr(BYTE* ip_record, BYTE* ip_addr);  // ip_addr: IP_TEXT_SIZE bytes
int mac_addr2mac_record(const char* mac_addr, BYTE* mac_record);
void mac_record2mac_addr(BYTE* mac_record, BYTE* mac_addr);  // mac_addr: MAC_TEXT_SIZE bytes

// One LAN configuration request each (channel 1); gets store their result only on success.
BYTE getIPMIIP(BYTE* ip_addr);  // IP text
BYTE setIPMIIP(BYTE* ip_addr);  // IP record
BYTE getIPMIMAC(BYTE* mac_addr);  // MAC text
BYTE setIPMIMAC(BYTE* mac_addr);  // MAC record
BYTE getSubnetMask(BYTE* ip_addr);
BYTE setSubnetMask(BYTE* ip_addr);
BYTE getGWIP(BYTE* ip_addr);
BYTE setGWIP(BYTE* ip_addr);
BYTE getDHCPStatus(int* status);
BYTE setDHCPStatus(int status);
BYTE setGratuitousARP(int status);
BYTE getVLan();
BYTE setVLan(int status);
BYTE setAddressProtocol(BYTE protocol);
