// Resets and factory defaults (being built).
#include "generic_util.h"

#include <cstdio>

#include "tolvan.h"

namespace {
int notYet() {
    printNotSupportedMessage();
    return EXIT_NOT_SUPPORTED;
}
}  // namespace

int bmc_ColdReset() { return notYet(); }
int bmc_FactoryDefault() { return notYet(); }
int bmc_FactoryDefaultAll() { return notYet(); }
int bmc_FactoryDefaultLan() { return notYet(); }
int bmc_RemoveFactoryPasswordSetting(BYTE) { return notYet(); }
int bmc_RemoveFactoryPasswordSettingToADMIN() { return notYet(); }
