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

BYTE getIPMIVersion() { return 0xC1; }
BOOL isR6Platform() { return FALSE; }
BOOL isSupportedIPMISummary() { return TRUE; }
int bmc_GetFirmwareRevision() { return notYet(); }
int bmc_GetSelfTest() { return notYet(); }

void cvn_sleep(unsigned int milliSeconds) {
    platform::sleepSeconds(milliSeconds / 1000);
    std::fflush(stdout);
}
