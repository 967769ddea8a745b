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
// Set while detection probes the port pairs.
bool probingPorts = false;

void checkRootPermission() {
    if (isRootPermission) return;
    if (platform::realUserId() != 0) {
        std::fprintf(stderr, "Please use root permission to launch TOLVAN.\n");
        std::exit(EXIT_NOT_ROOT);
    }
    isRootPermission = TRUE;
}

// Polls the status register every 5 microseconds until `done` holds or the alarm fires.
int kcs_WaitOn(bool (*done)(unsigned char status)) {
    isTimeout = 0;
    init_timer_1S();
    for (;;) {
        if (done(kcs_ReadStatus())) {
            init_timer_0S();
            return 0;
        }
        if (isTimeout) return 1;
        platform::sleepMicroseconds(5);
    }
}

bool ibfClear(unsigned char status) {
    return (status & KCS_IBF) == 0;
}
bool obfSet(unsigned char status) {
    return (status & KCS_OBF) != 0;
}
// Read phase: the BMC has taken the last byte and either offers the next one or has left
// READ. A BMC that stays in READ without offering a byte would otherwise be polled forever.
bool readStepReady(unsigned char status) {
    return ibfClear(status) && ((status & KCS_STATE_MASK) != KCS_READ_STATE || obfSet(status));
}

void waitOnIBFOrExit() {
    if (kcs_WaitOnIBF() != 0) kcs_errorExit();
}

// The abort sequence that returns the BMC to IDLE; stops at the first wait that times out.
void kcs_AbortTransaction() {
    if (kcs_WaitOnIBF() != 0) return;
    kcs_WriteCommand(KCS_GET_STATUS_ABORT);
    if (kcs_WaitOnIBF() != 0) return;
    kcs_ClearOBF();
    kcs_WriteData(0x00);
    if (kcs_WaitOnIBF() != 0) return;
    if (kcs_GetState() != KCS_READ_STATE || kcs_WaitOnOBF() != 0) return;
    kcs_ReadData();  // the BMC's error status
    kcs_WriteData(KCS_READ);
    if (kcs_WaitOnIBF() != 0) return;
    if (kcs_GetState() != KCS_IDLE_STATE || kcs_WaitOnOBF() != 0) return;
    kcs_ClearOBF();
}

[[noreturn]] void kcs_errorRecovery() {
    std::printf("\n [kcs] kcs_error:");
    kcs_AbortTransaction();
    kcs_errorExit();
}

void expectState(unsigned char state) {
    if (kcs_GetState() != state) kcs_errorRecovery();
}

// One request over the ports: the write phase, then the read phase until the BMC is IDLE.
int kcs_PortTransaction(unsigned char* request, unsigned char* response, int length, int start) {
    if (start < 0 || length - start < 1 || length > IPMI_FRAME_MAX) kcs_errorExit();
    const int last = length - 1;

    waitOnIBFOrExit();
    kcs_ClearOBF();
    kcs_WriteCommand(KCS_WRITE_START);
    waitOnIBFOrExit();
    expectState(KCS_WRITE_STATE);
    kcs_ClearOBF();
    for (int i = start; i < last; ++i) {
        kcs_WriteData(request[i]);
        waitOnIBFOrExit();
        expectState(KCS_WRITE_STATE);
        kcs_ClearOBF();
    }
    kcs_WriteCommand(KCS_WRITE_END);
    waitOnIBFOrExit();
    expectState(KCS_WRITE_STATE);
    kcs_ClearOBF();
    kcs_WriteData(request[last]);

    int received = 0;
    resp_data_len = 0;
    for (;;) {
        if (kcs_WaitOn(readStepReady) != 0) kcs_errorExit();
        unsigned char state = kcs_GetState();
        if (state == KCS_READ_STATE) {
            if (received >= KCS_READ_LIMIT) kcs_errorRecovery();
            unsigned char byte = kcs_ReadData();
            if (received < IPMI_FRAME_MAX) {
                response[received] = byte;
                resp_data_len = received + 1;
            }
            ++received;
            kcs_WriteData(KCS_READ);
        } else if (state == KCS_IDLE_STATE) {
            if (kcs_WaitOnOBF() != 0) kcs_errorExit();
            kcs_ClearOBF();  // the dummy byte that ends the transfer
            return 0;
        } else {
            kcs_errorRecovery();
        }
    }
}

}  // namespace

unsigned char kcs_ReadStatus() {
    return platform::portIn(static_cast<unsigned short>(KCS_STATUS));
}
unsigned char kcs_GetState() {
    return kcs_ReadStatus() & KCS_STATE_MASK;
}
unsigned char kcs_ReadData() {
    return platform::portIn(static_cast<unsigned short>(KCS_DATA));
}

void kcs_WriteData(unsigned char data) {
    platform::portOut(data, static_cast<unsigned short>(KCS_DATA));
}

void kcs_WriteCommand(unsigned char command) {
    platform::portOut(command, static_cast<unsigned short>(KCS_STATUS));
}

void kcs_ClearOBF() {
    if (kcs_ReadStatus() & KCS_OBF) kcs_ReadData();
}

int kcs_OBFSet() {
    return (kcs_ReadStatus() & KCS_OBF) != 0 ? 1 : 0;
}

int kcs_WaitOnIBF() {
    return kcs_WaitOn(ibfClear);
}
int kcs_WaitOnOBF() {
    return kcs_WaitOn(obfSet);
}

void timer_handler(int /*signalNumber*/) {
    isTimeout = 1;
}
void init_timer_1S() {
    platform::armAlarm(timer_handler, 1);
}
void init_timer_0S() {
    platform::armAlarm(timer_handler, 0);
}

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
    if (ipmiCmd(request + kcs_CurLength, response, kcs_ReqLength - kcs_CurLength, &delivered) ==
        0) {
        resp_data_len = delivered;
        return 0;
    }
    // Touching the ports without the I/O privilege would fault the process.
    if (!ioPortsGranted) kcs_errorExit();
    // A probe of a pair with no interface behind it fails at once, so detection can go on to
    // the next pair instead of ending on the wait.
    if (probingPorts && kcs_ReadStatus() == KCS_NO_INTERFACE) {
        resp_data_len = 0;
        return 0;
    }
    return kcs_PortTransaction(request, response, kcs_ReqLength, kcs_CurLength);
}

int init_ipmi(unsigned char* ipmi_ver) {
    struct Probe {
        unsigned int data, status;
        unsigned char version;
    };
    static const Probe probes[] = {
        {0xCA2, 0xCA3, 0x02}, {0xCA8, 0xCAC, 0x02}, {0xCA2, 0xCA3, 0x51}};
    for (const Probe& probe : probes) {
        KCS_DATA = probe.data;
        KCS_STATUS = probe.status;
        RequestCmd[0] = 0x06 << 2;  // application network function
        RequestCmd[1] = 0x01;       // Get Device ID
        std::memset(ResponseBuf, 0, sizeof(ResponseBuf));
        probingPorts = true;
        kcs_Interface(RequestCmd, ResponseBuf, 2, 0);
        probingPorts = false;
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
