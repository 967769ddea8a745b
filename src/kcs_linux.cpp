// KCS transport entry: root check, the device driver first, the KCS ports as fallback; and
// BMC detection, which picks the port pair.
#include "kcs_linux.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvnipmi.h"
#include "platform.h"

unsigned int KCS_DATA = 0xCA2;
unsigned int KCS_STATUS = 0xCA3;
BOOL isRootPermission = FALSE;
volatile int isTimeout = 0;
BOOL ioPortsGranted = FALSE;

namespace {

unsigned char RequestCmd[IPMI_FRAME_MAX];
unsigned char ResponseBuf[IPMI_FRAME_MAX];
unsigned char ccode = 0;

void checkRootPermission() {
    if (isRootPermission) return;
    if (platform::realUserId() != 0) {
        std::fprintf(stderr, "Please use root permission to launch TOLVAN.\n");
        std::exit(EXIT_NOT_ROOT);
    }
    isRootPermission = TRUE;
}

// Port phases of the KCS protocol; filled in with the KCS transport.
int kcs_PortTransaction(unsigned char* /*request*/, unsigned char* /*response*/, int /*length*/,
                        int /*start*/) {
    kcs_errorExit();
}

}  // namespace

[[noreturn]] void kcs_errorExit() {
    if (waitBMCWakeupFlag != 1) {
        std::printf("\n [kcs] kcs_error_exit:\n");
        std::fflush(stdout);
    }
    std::exit(EXIT_KCS_FAILED);
}

int kcs_Interface(unsigned char* request, unsigned char* response, int kcs_ReqLength,
                  int kcs_CurLength) {
    checkRootPermission();
    int delivered = 0;
    if (ipmiCmd(request + kcs_CurLength, response, kcs_ReqLength - kcs_CurLength, &delivered) == 0) {
        resp_data_len = delivered;
        return 0;
    }
    // Touching the ports without the I/O privilege would fault the process.
    if (!ioPortsGranted) kcs_errorExit();
    return kcs_PortTransaction(request, response, kcs_ReqLength, kcs_CurLength);
}

int init_ipmi(unsigned char* ipmi_ver) {
    struct Probe {
        unsigned int data, status;
        unsigned char version;
    };
    static const Probe probes[] = {{0xCA2, 0xCA3, 0x02}, {0xCA8, 0xCAC, 0x02}, {0xCA2, 0xCA3, 0x51}};
    for (const Probe& probe : probes) {
        KCS_DATA = probe.data;
        KCS_STATUS = probe.status;
        RequestCmd[0] = 0x06 << 2;  // application network function
        RequestCmd[1] = 0x01;       // Get Device ID
        std::memset(ResponseBuf, 0, sizeof(ResponseBuf));
        kcs_Interface(RequestCmd, ResponseBuf, 2, 0);
        if (resp_data_len < 8) continue;
        ccode = ResponseBuf[2];
        if (ccode == 0 && ResponseBuf[7] == probe.version) {
            *ipmi_ver = ResponseBuf[7];
            return 0;
        }
    }
    KCS_DATA = 0xCA2;
    KCS_STATUS = 0xCA3;
    return 1;
}
