// Host and chassis controls (being built).
#include "generic_util.h"

#include <cstdio>

#include "tolvan.h"

namespace {
int notYet() {
    printNotSupportedMessage();
    return EXIT_NOT_SUPPORTED;
}
}  // namespace

int bmc_GetFanSpeedMode() { return notYet(); }
int bmc_SetFanSpeedMode(int) { return notYet(); }
int bmc_GetHostName() { return notYet(); }
int bmc_SetHostName(char*) { return notYet(); }
int bmc_GetSystemLockdownMode() { return notYet(); }
int bmc_SetSystemLockdownMode(int) { return notYet(); }
int bmc_ClearChassisIntrusion() { return notYet(); }
int bmc_SystemReset(int) { return notYet(); }
int bmc_SystemSoftShutDown(int) { return notYet(); }
