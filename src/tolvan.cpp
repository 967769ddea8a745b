// Front end: matches the command word, checks operands, runs one operation and returns its
// exit status.
#include "tolvan.h"

#include <cstdio>
#include <cstring>

#include "cvnipmi.h"
#include "cvnipmi_raw.h"

void printGetErrorMessage(const char* str, BYTE cCode) {
    std::fprintf(stderr, "Failed to get %s, Completion Code=%02Xh\n", str, cCode);
}

void printSetErrorMessage(const char* str, BYTE cCode) {
    std::fprintf(stderr, "Failed to set %s, Completion Code=%02Xh\n", str, cCode);
}

void printOtherErrorMessage(const char* str, BYTE cCode) {
    std::fprintf(stderr, "%s, Completion Code=%02Xh\n", str, cCode);
}

void printNotSupportedMessage() { std::fprintf(stderr, "This command is not supported\n"); }

int doneAndReturnZero() {
    std::printf("Done.\n");
    return EXIT_OK;
}

int tolvanMain(int argc, char** argv) {
    waitBMCWakeupFlag = 0;
    if (argc >= 4 && std::strcmp(argv[1], "-raw") == 0) return bmc_ExecRawCmd(argc, argv + 2);
    std::printf("Invalid command\n\n");
    return EXIT_HELP_SHOWN;
}
