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
