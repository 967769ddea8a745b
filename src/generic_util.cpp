// BMC configuration and maintenance operations (being built: every operation answers
// "not supported" until it lands).
#include "generic_util.h"

#include <cstdio>

#include "platform.h"
#include "tolvan.h"

BYTE version = 0;

namespace {
int notYet() {
    printNotSupportedMessage();
    return EXIT_NOT_SUPPORTED;
}
}  // namespace

int bmc_GetIPandMac() { return notYet(); }
int bmc_SetIP(char*) { return notYet(); }
int bmc_SetMac(char*) { return notYet(); }
int bmc_GetSubnetMask() { return notYet(); }
int bmc_SetSubnetMask(char*) { return notYet(); }
int bmc_GetGWIP() { return notYet(); }
int bmc_SetGWIP(char*) { return notYet(); }
int bmc_GetDHCPStatus() { return notYet(); }
int bmc_SetDHCPStatus(int) { return notYet(); }
int bmc_SetGratuitousARP(int) { return notYet(); }
int bmc_GetVLan() { return notYet(); }
int bmc_SetVLan(int, int) { return notYet(); }
int bmc_GetAddressProtocol() { return notYet(); }
int bmc_SetAddressProtocol(BYTE) { return notYet(); }
BYTE getAddressProtocol(BYTE*) { return 0xC1; }
int bmc_ColdReset() { return notYet(); }
int bmc_FactoryDefault() { return notYet(); }
int bmc_FactoryDefaultAll() { return notYet(); }
int bmc_FactoryDefaultLan() { return notYet(); }
int bmc_RemoveFactoryPasswordSetting(BYTE) { return notYet(); }
int bmc_RemoveFactoryPasswordSettingToADMIN() { return notYet(); }
BYTE getIPMIVersion() { return 0xC1; }
BOOL isR6Platform() { return FALSE; }
BOOL isSupportedIPMISummary() { return TRUE; }
int bmc_GetFirmwareRevision() { return notYet(); }
int bmc_GetSelfTest() { return notYet(); }
int bmc_GetFanSpeedMode() { return notYet(); }
int bmc_SetFanSpeedMode(int) { return notYet(); }
int bmc_GetHostName() { return notYet(); }
int bmc_SetHostName(char*) { return notYet(); }
int bmc_GetSystemLockdownMode() { return notYet(); }
int bmc_SetSystemLockdownMode(int) { return notYet(); }
int bmc_ClearChassisIntrusion() { return notYet(); }
int bmc_SystemReset(int) { return notYet(); }
int bmc_SystemSoftShutDown(int) { return notYet(); }

void cvn_sleep(unsigned int milliSeconds) {
    platform::sleepSeconds(milliSeconds / 1000);
    std::fflush(stdout);
}
