// Front end: matches the command word, checks operands, runs one operation and returns its
// exit status. Also the small helpers every subsystem shares.
#include "tolvan.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cvnipmi.h"
#include "tolvan_commands.h"
#include "tolvan_help.h"
#include "user_util.h"

// FRU device number taken from the command word by dispatchFru; 0 for plain "-fru".
BYTE fruFlag = 0;

void printGetErrorMessage(const char* str, BYTE cCode) {
    std::fprintf(stderr, "Failed to get %s, Completion Code=%02Xh\n", str, cCode);
}

void printSetErrorMessage(const char* str, BYTE cCode) {
    std::fprintf(stderr, "Failed to set %s, Completion Code=%02Xh\n", str, cCode);
}

void printOtherErrorMessage(const char* str, BYTE cCode) {
    std::fprintf(stderr, "%s, Completion Code=%02Xh\n", str, cCode);
}

void printNotSupportedMessage() {
    std::fprintf(stderr, "This command is not supported\n");
}

int doneAndReturnZero() {
    std::printf("Done.\n");
    return EXIT_OK;
}

namespace {
constexpr const char* kPrivilegeLevelError = "Privilege level error.\n\n";
}  // namespace

// Returns the message of the first broken rule, in the order tested, or nullptr. The reverse test
// runs only when the lengths match, so name "user1234" with password "4321resu" is refused while
// "user1234" with "4321resu9" passes.
const char* preValidateError(const char* userName, const char* password, int userAccess) {
    size_t nameLength = std::strlen(userName);
    size_t passwordLength = std::strlen(password);
    if (nameLength < 4 || nameLength > 15) return "User name must be 4 ~ 15 characters.\n";
    if (passwordLength < 8 || passwordLength > 19) return "Password must be 8 ~ 19 characters.\n";
    if (std::strcmp(userName, password) == 0) {
        return "User name and password should not be identical.\n";
    }
    if (nameLength == passwordLength) {
        bool reversed = true;
        for (size_t i = 0; i < nameLength && reversed; ++i) {
            reversed = userName[i] == password[passwordLength - 1 - i];
        }
        if (reversed) return "Password can not be reverse of the user name.\n";
    }
    if ((userAccess < 1 || userAccess > 4) && userAccess != 15) return kPrivilegeLevelError;
    return nullptr;
}

void preValidate(const char* userName, char* password, int userAccess) {
    const char* message = preValidateError(userName, password, userAccess);
    if (message == nullptr) return;
    std::fputs(message, stderr);
    // The pointer comparison works because preValidateError returns this very constant; only the
    // privilege error lists the valid levels before the exit.
    if (message == kPrivilegeLevelError) {
        for (BYTE code : {4, 3, 2, 1, 15}) std::printf("%-20s: %d\n", getPrivilege(code), code);
    }
    std::exit(EXIT_BAD_OPERAND);
}

// Little-endian, low byte first: 0x1234 gives {0x34, 0x12}. The cast keeps two's-complement bytes,
// so -1 gives {0xFF, 0xFF}; bits above 16 are dropped.
void longTo2Bytes(long value, BYTE* out) {
    unsigned long bits = static_cast<unsigned long>(value);
    out[0] = static_cast<BYTE>(bits & 0xFF);
    out[1] = static_cast<BYTE>((bits >> 8) & 0xFF);
}

void longTo4Bytes(long value, BYTE* out) {
    unsigned long bits = static_cast<unsigned long>(value);
    for (int i = 0; i < 4; ++i) out[i] = static_cast<BYTE>((bits >> (8 * i)) & 0xFF);
}

const char* printEdition() {
    return "";
}

// Returns the completion code of the request with network function 0x30 and command 0xA0; mode is
// written only on success with at least one data byte.
BYTE getSystemLockdownMode(BYTE* mode) {
    BYTE request[] = {0x35, 0x00};
    BYTE response[IPMI_RESPONSE_DATA_MAX];
    DWORD length = 0;
    BYTE cc = runIpmiCmd(BMC_SLAVE_ADDR, 0x30, 0xA0, request, sizeof request, response, &length);
    if (cc != 0) return cc;
    // An answer without its mode byte is a garbled one, not a mode.
    if (length < 1) return CC_UNSPECIFIED_ERROR;
    *mode = response[0];
    return cc;
}

void checkSystemLockdownMode() {
    // Starts at 255 so a failed read never looks locked: only a successful answer of exactly 1
    // stops the command.
    BYTE mode = 255;
    if (getSystemLockdownMode(&mode) == 0 && mode == 1) {
        std::fprintf(stderr,
                     "Since the system lock mode is turned on, the command cannot be executed.\n");
        std::exit(EXIT_LOCKDOWN);
    }
}

// Leading whitespace, newlines included, is skipped, then one word is read and the byte after it
// pushed back; "y" or "Y" alone is a yes, while "yes", "n" or EOF is a no.
BOOL readProceedAnswer(std::FILE* in) {
    int c = std::getc(in);
    while (c != EOF && std::isspace(c)) c = std::getc(in);
    int first = c;
    // Only a one-letter word can be a yes, so the word is counted, not kept.
    size_t length = 0;
    while (c != EOF && !std::isspace(c)) {
        ++length;
        c = std::getc(in);
    }
    if (c != EOF) std::ungetc(c, in);
    return length == 1 && (first == 'y' || first == 'Y') ? TRUE : FALSE;
}

BOOL confirmProceed(const char* warning) {
    std::printf("%s\n", warning);
    std::printf("Do you want to proceed?[y/n]: ");
    std::fflush(stdout);
    return readProceedAnswer(stdin);
}

int tolvanMain(int argc, char** argv) {
    // The "-d" forms of the reset and factory-default commands set this to 1, and kcs_errorExit
    // prints nothing while it is 1.
    waitBMCWakeupFlag = 0;
    if (argc < 2) {
        showApplicationInfo(FALSE);
        return EXIT_HELP_SHOWN;
    }
    if (std::strcmp(argv[1], "-help") == 0) {
        showApplicationInfo(FALSE);
        printAllArgument();
        return EXIT_HELP_SHOWN;
    }
    // Matched by substring before the table, so any word containing "-fru", such as "-fru2", goes
    // to dispatchFru, which gives the error help when no number follows.
    if (std::strstr(argv[1], "-fru") != nullptr) return dispatchFru(argc, argv);
    if (CommandHandler handler = findCommand(argv[1])) return handler(argc, argv);
    // An unknown command word shows the info with TRUE and returns the same status as help.
    showApplicationInfo(TRUE);
    return EXIT_HELP_SHOWN;
}
