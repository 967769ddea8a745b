// LAN IPv4 settings (being built).
#include "generic_util.h"

#include <cstdio>

#include "tolvan.h"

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
