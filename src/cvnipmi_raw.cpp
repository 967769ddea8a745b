// Raw request pass-through: the user's network function, command and data, sent as given.
#include "cvnipmi_raw.h"

#include <cstdio>
#include <cstdlib>

#include "cvnipmi.h"
#include "tolvan.h"

namespace {

BYTE hexOperand(const char* text) { return static_cast<BYTE>(std::strtol(text, nullptr, 16) & 0xFF); }

}  // namespace

BYTE exec_raw_cmd(int argc, char** argv, BYTE* respBuf, DWORD* respLength) {
    BYTE netFn = hexOperand(argv[0]);
    BYTE cmd = hexOperand(argv[1]);
    int dataLength = argc - 4;
    BYTE data[IPMI_REQUEST_DATA_MAX];
    for (int i = 0; i < dataLength && i < IPMI_REQUEST_DATA_MAX; ++i) data[i] = hexOperand(argv[2 + i]);
    return runIpmiCmd(BMC_SLAVE_ADDR, netFn, cmd, data, dataLength, respBuf, respLength);
}

int bmc_ExecRawCmd(int argc, char** argv) {
    // The system-interface frame carries at most 126 data bytes; say so rather than send a
    // request the BMC could never receive whole.
    if (argc - 4 > IPMI_REQUEST_DATA_MAX) {
        std::fprintf(stderr, "Too many data bytes: a request carries at most %d.\n",
                     IPMI_REQUEST_DATA_MAX);
        return EXIT_BAD_OPERAND;
    }
    BYTE respBuf[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    BYTE cc = exec_raw_cmd(argc, argv, respBuf, &respLength);
    if (cc != 0) {
        printOtherErrorMessage("IPMI command not completed normally", cc);
        return EXIT_REQUEST_FAILED;
    }
    for (DWORD i = 0; i < respLength; ++i) std::printf("%02X ", respBuf[i]);
    std::printf("\n");
    return EXIT_OK;
}
