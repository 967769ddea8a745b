// The command table: each handler checks its operand count and shapes, runs the lockdown and
// IPv4-only guards its form needs, asks for confirmation where a form may disturb the system,
// and then runs exactly one operation. Help and operand errors never reach the BMC.
#include "tolvan_commands.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "cvnipmi.h"
#include "cvnipmi_raw.h"
#include "generic_util.h"
#include "ipv6_util.h"
#include "tolvan.h"
#include "tolvan_help.h"
#include "tolvan_pending.h"
#include "tolvan_tables.h"

// Base 10 with optional leading whitespace and sign; trailing text is ignored, so "12abc" reads 12
// and only a word with no digits at its start fails. Out-of-range values are clamped:
// "99999999999" becomes INT_MAX.
BOOL readDecimal(const char* text, int* value) {
    char* end = nullptr;
    long number = std::strtol(text, &end, 10);
    if (end == text) return FALSE;
    if (number > INT_MAX) number = INT_MAX;
    if (number < INT_MIN) number = INT_MIN;
    *value = static_cast<int>(number);
    return TRUE;
}

// Plain "-fru" is device 0; otherwise the number after the first "-fru" is kept modulo 256, so
// "-fru3" gives 3 and "-fru300" gives 44, while "-frux" fails.
BOOL fruDeviceFromWord(const char* word, BYTE* device) {
    if (std::strcmp(word, "-fru") == 0) {
        *device = 0;
        return TRUE;
    }
    const char* at = std::strstr(word, "-fru");
    int number = 0;
    if (at == nullptr || !readDecimal(at + 4, &number)) return FALSE;
    *device = static_cast<BYTE>(number & 0xFF);
    return TRUE;
}

// Case-insensitive; the extra field words count only when extraFields is set, which dispatchFru
// does for "-fru1" alone.
BOOL isFruFieldWord(const char* word, BOOL extraFields) {
    for (const char* field : fruCommonFields()) {
        if (strcasecmp(word, field) == 0) return TRUE;
    }
    if (!extraFields) return FALSE;
    for (const char* field : fruExtraFields()) {
        if (strcasecmp(word, field) == 0) return TRUE;
    }
    return FALSE;
}

namespace {

bool is(const char* text, const char* word) {
    return std::strcmp(text, word) == 0;
}

// Help needs exactly one operand; "-help" followed by more words is handled as a malformed
// command.
bool isHelpOperand(int argc, char** argv) {
    return argc == 3 && is(argv[2], "-help");
}

int help(const char* word) {
    printSubArgument(word, FALSE);
    return EXIT_HELP_SHOWN;
}

// Same as help but passes TRUE; used whenever the operands match no form, and it also returns
// EXIT_HELP_SHOWN.
int errorHelp(const char* word) {
    printSubArgument(word, TRUE);
    return EXIT_HELP_SHOWN;
}

// Prints to stdout, unlike the IPv6 and privilege messages, which go to stderr.
int rejectOperand(const char* message) {
    std::printf("%s\n", message);
    return EXIT_BAD_OPERAND;
}

// Exits the process when the BMC reports lockdown mode 1; handlers call it after their operand
// checks and before the operation that changes something.
void guardLockdown() {
    checkSystemLockdownMode();
}

// ---- LAN, reset and factory defaults ----

// -m, -k, -g: no operand reads, one operand writes.
int getOrSet(int argc, char** argv, int (*get)(), int (*set)(char*)) {
    if (argc == 2) return get();
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    // Only the one-operand write form is guarded, so reads keep working while locked; the word
    // reaches set unparsed.
    if (argc == 3) {
        guardLockdown();
        return set(argv[2]);
    }
    return errorHelp(argv[1]);
}

int cmdIp(int argc, char** argv) {
    return getOrSet(argc, argv, bmc_GetIPandMac, bmc_SetIP);
}
int cmdMask(int argc, char** argv) {
    return getOrSet(argc, argv, bmc_GetSubnetMask, bmc_SetSubnetMask);
}
int cmdGateway(int argc, char** argv) {
    return getOrSet(argc, argv, bmc_GetGWIP, bmc_SetGWIP);
}

int cmdMac(int argc, char** argv) {
    // There is no read form: with no operand the help is shown.
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc == 3) {
        guardLockdown();
        return bmc_SetMac(argv[2]);
    }
    return errorHelp(argv[1]);
}

int cmdDhcp(int argc, char** argv) {
    if (argc == 2) return bmc_GetDHCPStatus();
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    // Exact lowercase words only; "On" or "OFF" falls to the error help.
    if (argc == 3 && (is(argv[2], "on") || is(argv[2], "off"))) {
        guardLockdown();
        return bmc_SetDHCPStatus(is(argv[2], "on") ? 1 : 0);
    }
    return errorHelp(argv[1]);
}

int cmdGarp(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc != 3) return errorHelp(argv[1]);
    if (is(argv[2], "on")) {
        guardLockdown();
        return bmc_SetGratuitousARP(1);
    }
    // "off" is guarded; any other word also disables, without the guard.
    if (is(argv[2], "off")) guardLockdown();
    return bmc_SetGratuitousARP(0);
}

int cmdVlan(int argc, char** argv) {
    if (argc == 2) return bmc_GetVLan();
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc == 3 && (is(argv[2], "on") || is(argv[2], "off"))) {
        guardLockdown();
        return bmc_SetVLan(is(argv[2], "on") ? 1 : 0, 0);
    }
    int tag = 0;
    // "on 100" sends (1, 100), while plain "on" above sends tag 0. A tag of 0 or 4095 is refused
    // with a message; "on abc" and "off 5" fall to the error help.
    if (argc == 4 && is(argv[2], "on") && readDecimal(argv[3], &tag)) {
        if (tag < 1 || tag > 4094) {
            return rejectOperand(
                "Please enter an integer between 1 and 4094 inclusive for VLAN Tag.");
        }
        guardLockdown();
        return bmc_SetVLan(1, tag);
    }
    return errorHelp(argv[1]);
}

int cmdColdReset(int argc, char** argv) {
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    // "-d" is the only operand allowed; the flag is set after the guard, so a locked system exits
    // with it still 0.
    bool wait = argc == 3 && is(argv[2], "-d");
    if (argc != 2 && !wait) return errorHelp(argv[1]);
    guardLockdown();
    if (wait) waitBMCWakeupFlag = 1;
    return bmc_ColdReset();
}

// Writes to stderr and returns EXIT_BAD_OPERAND, so "-fd" with no option counts as an operand
// error, not as help.
int printFactoryDefaultOptions() {
    std::fprintf(stderr, "Command: -fd <option>\n");
    std::fprintf(stderr, "%s:\n", "Please select an option");
    for (const char* option :
         {factoryDefaultOption1, factoryDefaultOption2, factoryDefaultOption3}) {
        std::fprintf(stderr, "\t%s\n", option);
    }
    return EXIT_BAD_OPERAND;
}

// Option 0, and any value outside 1–3, runs the plain factory default.
int runFactoryOption(int option) {
    switch (option) {
        case 1:
            return bmc_RemoveFactoryPasswordSetting(0);
        case 2:
            return bmc_RemoveFactoryPasswordSettingToADMIN();
        case 3:
            return bmc_RemoveFactoryPasswordSetting(1);
        default:
            return bmc_FactoryDefault();
    }
}

// "1", "2", "3" -> the option; "-d" (plain factory default) -> 0; anything else -> -1.
int factoryOption(const char* word) {
    if (is(word, "1")) return 1;
    if (is(word, "2")) return 2;
    if (is(word, "3")) return 3;
    if (is(word, "-d")) return 0;
    return -1;
}

int cmdFactoryDefault(int argc, char** argv) {
    if (argc == 2) return printFactoryDefaultOptions();
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    // argc is at least 3 here, so argv[2] exists. Traces: "-fd 2" runs option 2 without waiting;
    // "-fd -d" runs option 0 and waits; "-fd 3 -d" runs option 3 and waits; "-fd -d -d" and "-fd
    // 4" give the error help.
    int option = factoryOption(argv[2]);
    bool wait = false;
    if (argc == 3 && option >= 0) {
        wait = option == 0;
    } else if (argc == 4 && option > 0 && is(argv[3], "-d")) {
        wait = true;  // both operands are checked before the guard
    } else {
        return errorHelp(argv[1]);
    }
    guardLockdown();
    if (wait) waitBMCWakeupFlag = 1;
    return runFactoryOption(option);
}

int factoryDefaultVariant(int argc, char** argv, int (*operation)()) {
    // Same operand rule as the cold reset: none, or "-d" alone to set waitBMCWakeupFlag; anything
    // else gives the error help before the lockdown read.
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    bool wait = argc == 3 && is(argv[2], "-d");
    if (argc != 2 && !wait) return errorHelp(argv[1]);
    guardLockdown();
    if (wait) waitBMCWakeupFlag = 1;
    return operation();
}

int cmdFactoryDefaultLan(int argc, char** argv) {
    return factoryDefaultVariant(argc, argv, bmc_FactoryDefaultLan);
}
int cmdFactoryDefaultAll(int argc, char** argv) {
    return factoryDefaultVariant(argc, argv, bmc_FactoryDefaultAll);
}

// ---- Identity, raw requests, summary, host controls ----

// Commands without operands; `guarded` ones change the BMC.
int noOperand(int argc, char** argv, int (*operation)(), bool guarded = false) {
    // The lockdown read happens only for guarded operations; guarded defaults to false.
    if (argc == 2) {
        if (guarded) guardLockdown();
        return operation();
    }
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    return errorHelp(argv[1]);
}

// The operation name goes to notBuiltYet, yet the operands are checked exactly as for the working
// commands.
int pendingNoOperand(int argc, char** argv, const char* operation) {
    if (argc == 2) return notBuiltYet(operation);
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    return errorHelp(argv[1]);
}

int cmdVersion(int argc, char** argv) {
    return noOperand(argc, argv, bmc_GetFirmwareRevision);
}
int cmdSelfTest(int argc, char** argv) {
    return noOperand(argc, argv, bmc_GetSelfTest);
}
int cmdClearIntrusion(int argc, char** argv) {
    return noOperand(argc, argv, bmc_ClearChassisIntrusion, true);
}
int cmdSummary(int argc, char** argv) {
    return pendingNoOperand(argc, argv, "bmc_Summary");
}
int cmdCpld(int argc, char** argv) {
    return pendingNoOperand(argc, argv, "bmc_GetCPLDVersion");
}

int cmdRaw(int argc, char** argv) {
    // Tested first, so two or more operands always go to bmc_ExecRawCmd, even when the first is
    // "-help"; it gets argc unchanged with argv starting at the first operand. One operand other
    // than "-help" gives the error help.
    if (argc >= 4) return bmc_ExecRawCmd(argc, argv + 2);
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    return errorHelp(argv[1]);
}

int cmdHostName(int argc, char** argv) {
    return getOrSet(argc, argv, bmc_GetHostName, bmc_SetHostName);
}

int cmdFan(int argc, char** argv) {
    if (argc == 2) return bmc_GetFanSpeedMode();
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    int mode = 0;
    if (argc != 3 || !readDecimal(argv[2], &mode)) return errorHelp(argv[1]);
    // The unsigned cast turns negatives into huge values, so one test refuses both -1 and 5; only
    // 0–4 are sent.
    if (static_cast<unsigned int>(mode) > 4) return rejectOperand("Invalid mode.");
    guardLockdown();
    return bmc_SetFanSpeedMode(mode);
}

int bootDeviceHelp(const char* word) {
    printSubArgument(word, FALSE);
    for (const char* line : bootDeviceLines()) std::printf("%s\n", line);
    return EXIT_HELP_SHOWN;
}

int restartCommand(int argc, char** argv, int (*operation)(int)) {
    // With no operand, the help is followed by the list of boot device lines.
    if (argc == 2 || isHelpOperand(argc, argv)) return bootDeviceHelp(argv[1]);
    int index = 0;
    // A word that is no number must not restart the host towards the default device.
    if (argc != 3) return errorHelp(argv[1]);
    if (!readDecimal(argv[2], &index)) return rejectOperand("Invalid boot device index.");
    guardLockdown();
    return operation(index);
}

int cmdSystemReset(int argc, char** argv) {
    return restartCommand(argc, argv, bmc_SystemReset);
}
int cmdSoftShutDown(int argc, char** argv) {
    return restartCommand(argc, argv, bmc_SystemSoftShutDown);
}

int cmdAddressProtocol(int argc, char** argv) {
    if (argc == 2) return bmc_GetAddressProtocol();
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    int protocol = 0;
    if (argc != 3 || !readDecimal(argv[2], &protocol)) return errorHelp(argv[1]);
    if (protocol < 1 || protocol > 3) return rejectOperand("Invalid protocol.");
    guardLockdown();
    // The user enters 1–3 and the BMC gets 0–2: "-addrptl 2" sends 1.
    return bmc_SetAddressProtocol(static_cast<BYTE>(protocol - 1));
}

int cmdLockdown(int argc, char** argv) {
    if (argc == 2) return bmc_GetSystemLockdownMode();
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    // Never guarded: unlocking must stay possible while locked.
    if (argc == 3 && is(argv[2], "on")) return bmc_SetSystemLockdownMode(1);
    if (argc == 3 && is(argv[2], "off")) return bmc_SetSystemLockdownMode(0);
    return errorHelp(argv[1]);
}

// ---- Configuration transfer and maintenance log ----

constexpr const char* kRebootWarning = "This function may reboot the IPMI device.";

int cmdConfiguration(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    const char* form = argc >= 3 ? argv[2] : "";
    if (argc == 4 && (is(form, "download") || is(form, "tdownload"))) {
        return notBuiltYet("bmc_ConfigurationDownload");
    }
    bool upload = is(form, "upload") || is(form, "tupload");
    // Upload takes one operand plus an optional "-p" that skips the reboot prompt; declining the
    // prompt returns EXIT_OK with nothing uploaded. The guard runs before the prompt.
    if (upload && (argc == 4 || (argc == 5 && is(argv[4], "-p")))) {
        guardLockdown();
        if (argc == 4 && !confirmProceed(kRebootWarning)) return EXIT_OK;
        return notBuiltYet("bmc_ConfigurationUpload");
    }
    return errorHelp(argv[1]);
}

int cmdGeneralFileDownload(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc != 4) return errorHelp(argv[1]);
    return notBuiltYet("bmc_ConfigurationDownload");
}

int cmdGeneralFileUpload(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc != 4) return errorHelp(argv[1]);
    // Only the upload direction is guarded.
    guardLockdown();
    return notBuiltYet("bmc_ConfigurationUpload");
}

int cmdMaintenanceLog(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    // "clear" is the only guarded form; "download" takes exactly one more operand.
    if (argc == 3 && is(argv[2], "list")) return notBuiltYet("bmc_ListSysLog");
    if (argc == 3 && is(argv[2], "clear")) {
        guardLockdown();
        return notBuiltYet("bmc_ClearSysLog");
    }
    if (argc == 4 && is(argv[2], "download")) return notBuiltYet("bmc_ConfigurationDownload");
    return errorHelp(argv[1]);
}

// ---- IPv6 ----

int rejectIpv6Text(const char* message) {
    // Writes to stderr; each message carries its own newline.
    std::fputs(message, stderr);
    return EXIT_BAD_OPERAND;
}

// Only the success of the conversion matters; the 16-byte record is discarded.
BOOL isIpv6Text(const char* text) {
    BYTE record[16];
    return ipv6_addr2ip_record(text, record) == 0 ? TRUE : FALSE;
}

// checkAddressfProtocol runs before every IPv6 operation; writes pass the lockdown guard first.
int ipv6Read(const char* operation) {
    checkAddressfProtocol();
    return notBuiltYet(operation);
}

int ipv6Write(const char* operation) {
    guardLockdown();
    checkAddressfProtocol();
    return notBuiltYet(operation);
}

int ipv6Route(int argc, char** argv) {
    // Forms: "route" reads; "route on|off" writes; "route list"; "route clear 1|2"; and "route
    // 1|2" with three more words, of which the first (argv[4]) and the third (argv[6]) must
    // convert as IPv6 text.
    const char* word = argc >= 4 ? argv[3] : "";
    if (argc == 3) return ipv6Read("bmc_GetIPv6StaticRouter");
    if (argc == 4 && (is(word, "on") || is(word, "off"))) {
        return ipv6Write("bmc_SetIPv6StaticRouter");
    }
    if (argc == 4 && is(word, "list")) return ipv6Read("bmc_GetIPv6RouterList");
    if (argc == 5 && is(word, "clear") && (is(argv[4], "1") || is(argv[4], "2"))) {
        return ipv6Write("bmc_ClearIPv6Router");
    }
    if (argc == 7 && (is(word, "1") || is(word, "2"))) {
        // Both texts are converted before anything is sent.
        if (!isIpv6Text(argv[4])) return rejectIpv6Text("Prefix value format error.\n");
        if (!isIpv6Text(argv[6])) return rejectIpv6Text("IPv6 format error.\n");
        return ipv6Write("bmc_SetIPv6RouterInfo");
    }
    return errorHelp(argv[1]);
}

int cmdIpv6(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    const char* sub = argv[2];
    const char* word = argc >= 4 ? argv[3] : "";
    // Tested before the operand count, so every "route" form, wrong counts included, ends in
    // ipv6Route.
    if (is(sub, "route")) return ipv6Route(argc, argv);
    if (argc == 3) {
        if (is(sub, "mode")) return ipv6Read("bmc_GetIPv6Mode");
        if (is(sub, "autoconfig")) return ipv6Read("bmc_GetIPv6AutoConfig");
        if (is(sub, "list")) return ipv6Read("bmc_GetIPv6List");
        if (is(sub, "duid")) return ipv6Read("bmc_GetIPv6DUID");
        if (is(sub, "dns")) return ipv6Read("bmc_GetIPv6DNS");
    } else if (argc == 4) {
        // Mode takes only the exact words "0" or "1", not a parsed number.
        if (is(sub, "mode") && (is(word, "0") || is(word, "1"))) {
            return ipv6Write("bmc_SetIPv6Mode");
        }
        if (is(sub, "autoconfig") && (is(word, "on") || is(word, "off"))) {
            return ipv6Write("bmc_SetIPv6AutoConfig");
        }
        if (is(sub, "dns") && is(word, "clear")) return ipv6Write("bmc_ClearIPv6DNS");
        // Any other dns word must convert as IPv6; "clear" is matched first, so it never reaches
        // the conversion.
        if (is(sub, "dns")) {
            if (!isIpv6Text(word)) return rejectIpv6Text("IPv6 format error.\n");
            return ipv6Write("bmc_SetIPv6DNS");
        }
        // "remove" passes its word on without converting it.
        if (is(sub, "remove")) return ipv6Write("bmc_RemoveIPv6Addr");
    } else if (argc == 6 && is(sub, "add")) {
        if (!isIpv6Text(argv[4])) return rejectIpv6Text("IPv6 format error.\n");
        return ipv6Write("bmc_SetIPv6Addr");
    }
    return errorHelp(argv[1]);
}

// ---- Event log, sensors ----

int cmdSel(int argc, char** argv) {
    // Only deleting the log is guarded; "info", "list" and "raw" only read.
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc == 3) {
        if (is(argv[2], "info")) return notBuiltYet("bmc_GetSELInfo");
        if (is(argv[2], "list")) return notBuiltYet("bmc_GetSELList");
        if (is(argv[2], "raw")) return notBuiltYet("bmc_GetSELRaw");
        if (is(argv[2], "del")) {
            guardLockdown();
            return notBuiltYet("bmc_ClearAllSEL");
        }
    }
    return errorHelp(argv[1]);
}

int cmdSdr(int argc, char** argv) {
    if (argc == 2) return notBuiltYet("bmc_GetSDR");
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc == 3 && is(argv[2], "full")) return notBuiltYet("bmc_GetFullSDR");
    if (argc == 3 && is(argv[2], "ver")) return notBuiltYet("bmc_GetSDRVer");
    // The ID must start with a number, as must both version numbers below; the two writes are
    // guarded, the reads are not.
    if (argc == 4 && is(argv[2], "del")) {
        int id = 0;
        if (!readDecimal(argv[3], &id)) {
            return rejectOperand("Please enter an integer inclusive for sensor ID.");
        }
        guardLockdown();
        return notBuiltYet("bmc_DeleteSDRRecord");
    }
    if (argc == 5 && is(argv[2], "ver")) {
        int major = 0;
        int minor = 0;
        if (!readDecimal(argv[3], &major) || !readDecimal(argv[4], &minor)) {
            return rejectOperand("Invalid version number.");
        }
        guardLockdown();
        return notBuiltYet("bmc_SetSDRVer");
    }
    return errorHelp(argv[1]);
}

// ---- Users, Node Manager, power supplies ----

constexpr const char* kInvalidParameters = "Invalid parameters.";

int cmdUser(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    const char* form = argv[2];
    int uid = 0;
    int privilege = 0;
    if (argc == 3 && is(form, "list")) return notBuiltYet("bmc_GetUserList");
    if (argc == 3 && is(form, "help")) return notBuiltYet("bmc_GetUserLevel");
    if (argc == 4 && is(form, "del")) {
        if (!readDecimal(argv[3], &uid)) return rejectOperand(kInvalidParameters);
        guardLockdown();
        return notBuiltYet("bmc_DelUser");
    }
    if (argc == 5 && is(form, "level")) {
        if (!readDecimal(argv[3], &uid) || !readDecimal(argv[4], &privilege)) {
            return rejectOperand(kInvalidParameters);
        }
        // Operand checks come before any request, the lockdown read included.
        char fixedPassword[] = "40417263";
        preValidate("1234", fixedPassword, privilege);
        guardLockdown();
        return notBuiltYet("bmc_SetUserLevel");
    }
    if (argc == 5 && is(form, "setpwd")) {
        if (!readDecimal(argv[3], &uid)) return rejectOperand(kInvalidParameters);
        guardLockdown();
        // The password is checked against the user's name, which only the BMC knows.
        return notBuiltYet("bmc_SetUserPassword");
    }
    // Operands are uid, name, password and privilege; preValidate exits on a broken rule before
    // the lockdown read.
    if (argc == 7 && is(form, "add")) {
        if (!readDecimal(argv[3], &uid) || !readDecimal(argv[6], &privilege)) {
            return rejectOperand(kInvalidParameters);
        }
        preValidate(argv[4], argv[5], privilege);
        guardLockdown();
        return notBuiltYet("bmc_AddUser");
    }
    return errorHelp(argv[1]);
}

int cmdNodeManager(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc == 3) {
        for (const NmCommand& command : nmCommands()) {
            // Exact word lookup in nmCommands; an unknown word gives the error help.
            if (is(argv[2], command.word)) return notBuiltYet(command.operation);
        }
    }
    return errorHelp(argv[1]);
}

int cmdPowerSupplyInfo(int argc, char** argv) {
    // With no operand and with "full" the same operation name is reported.
    if (argc == 2) return notBuiltYet("bmc_GetPMBusInfo");
    if (isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc == 3 && is(argv[2], "full")) return notBuiltYet("bmc_GetPMBusInfo");
    return errorHelp(argv[1]);
}

int cmdPowerSupplyFru(int argc, char** argv) {
    return pendingNoOperand(argc, argv, "bmc_GetPMBusInfoFRU");
}
int cmdBatteryInfo(int argc, char** argv) {
    return pendingNoOperand(argc, argv, "bmc_GetBatteryInfo");
}

// The battery module operand: 0 when it is good, else the status after its message.
int checkModule(const char* text) {
    int module = 0;
    if (!readDecimal(text, &module)) return rejectOperand("Invalid module.");
    if (module < 1 || module > 4) return rejectOperand("Module out of range");
    return 0;
}

int cmdAutoDischarge(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc != 4) return errorHelp(argv[1]);
    // Unlike most handlers, the guard runs before the operands are parsed, so a locked system
    // exits even on a bad module or day. Modules 1–4 and days 1–63 are accepted.
    guardLockdown();
    // checkModule returns 0 on success, so a nonzero status stops here after its message has been
    // printed.
    if (int status = checkModule(argv[2])) return status;
    int day = 0;
    if (!readDecimal(argv[3], &day)) return rejectOperand("Invalid day.");
    if (day < 1 || day > 63) return rejectOperand("Day out of range");
    return notBuiltYet("bmc_AutoDischarge");
}

int cmdDischarge(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc != 3) return errorHelp(argv[1]);
    guardLockdown();
    if (int status = checkModule(argv[2])) return status;
    return notBuiltYet("bmc_Discharge");
}

// ---- Chassis controller, NVMe, agent relay, DCMI ----

int cmdNodara(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc == 3 && is(argv[2], "info")) return notBuiltYet("bmc_NDInfo");
    if (argc == 3 && is(argv[2], "nodeid")) return notBuiltYet("bmc_GetNDNodeID");
    // Only the exact words "1"–"3" are types; anything else prints the type list and counts as an
    // operand error, not as help.
    if (argc == 4 && is(argv[2], "info")) {
        if (is(argv[3], "1") || is(argv[3], "2") || is(argv[3], "3")) {
            return notBuiltYet("bmc_NDInfo");
        }
        std::printf("Parameter failed\n");
        for (const char* line : ndInfoTypeLines()) std::printf("%s\n", line);
        return EXIT_BAD_OPERAND;
    }
    return errorHelp(argv[1]);
}

constexpr const char* kEjectWarning = "Eject will erase All in progress data on your disk drive.";

int cmdNvme(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    const char* form = argv[2];
    if (argc == 3 && is(form, "info")) return notBuiltYet("bmc_NVMEInfo");
    if (argc == 6 && is(form, "insert")) return notBuiltYet("bmc_NVMEInsert");
    if (argc == 6 && (is(form, "locate") || is(form, "stoplocate"))) {
        return notBuiltYet("bmc_NVMELocate");
    }
    // Remove takes three words plus an optional "-p" that skips the prompt; declining returns
    // EXIT_OK. Insert, locate and stoplocate take exactly three words.
    if (is(form, "remove") && (argc == 6 || (argc == 7 && is(argv[6], "-p")))) {
        if (argc == 6 && !confirmProceed(kEjectWarning)) return EXIT_OK;
        return notBuiltYet("bmc_NVMERemove");
    }
    return errorHelp(argv[1]);
}

int cmdKavu(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc == 3 && is(argv[2], "info")) return notBuiltYet("bmc_KAVUInfo");
    return errorHelp(argv[1]);
}

int cmdDcmi(int argc, char** argv) {
    if (argc == 2 || isHelpOperand(argc, argv)) return help(argv[1]);
    if (argc == 3 && is(argv[2], "cap")) return notBuiltYet("bmc_ListCapabilities");
    if (argc == 3 && is(argv[2], "power")) return notBuiltYet("bmc_GetDCMIPower");
    if (argc == 3 && is(argv[2], "ctl")) return notBuiltYet("bmc_GetDCMICtlIDString");
    // Setting the ID string is the only guarded DCMI form.
    if (argc == 4 && is(argv[2], "ctl")) {
        guardLockdown();
        return notBuiltYet("bmc_SetDCMICtlIDString");
    }
    return errorHelp(argv[1]);
}

// ---- FRU ----

int printDmiMapHelp() {
    // Prints a usage line with one placeholder per row of dmiMapRows, then one line per row with
    // its area and field; the write itself is the 17-word "-fru dmi" form in dispatchFru.
    std::printf("Updated DMI map to FRU command:\n");
    std::printf(" -fru dmi");
    for (const DmiMapRow& row : dmiMapRows()) std::printf(" <%s>", row.slot);
    std::printf("\n");
    for (const DmiMapRow& row : dmiMapRows()) {
        std::printf(" %3s %-7s  %s\n", row.slot, row.area, row.field);
    }
    std::printf("\n");
    std::printf(" Example: TOLVAN -fru dmi Corvane \"\" MDL-1000 \"\" CV0123456789 \"\" ...\n");
    std::printf("\n");
    return EXIT_HELP_SHOWN;
}

int fruRead(const char* word, const char* form, BOOL extraFields) {
    // Field words are tested first, so a field word wins over the fixed read forms below.
    if (isFruFieldWord(form, extraFields)) return notBuiltYet("bmc_GetFRUField");
    if (is(form, "info")) return notBuiltYet("bmc_GetFRUInfo");
    if (is(form, "list")) return notBuiltYet("bmc_GetFRUList");
    if (is(form, "cthelp")) return notBuiltYet("bmc_ShowChassisTypeHelp");
    if (is(form, "help")) return notBuiltYet("bmc_ShowFRUHelp");
    if (is(form, "ver")) return notBuiltYet("bmc_GetFRUVer");
    if (is(form, "dmi")) return printDmiMapHelp();
    return errorHelp(word);
}

// Two operands: the form and one more word. Field writes and both restores are guarded; the
// backups are not.
int fruWrite(const char* word, const char* form, BOOL extraFields) {
    if (isFruFieldWord(form, extraFields)) {
        guardLockdown();
        return notBuiltYet("bmc_SetFRUField");
    }
    if (is(form, "backup")) return notBuiltYet("bmc_BackupFRU");
    if (is(form, "tbackup")) return notBuiltYet("bmc_BackupFRUToText");
    if (is(form, "restore")) {
        guardLockdown();
        return notBuiltYet("bmc_RestoreFRU");
    }
    if (is(form, "trestore")) {
        guardLockdown();
        return notBuiltYet("bmc_RestoreFRUFromText");
    }
    return errorHelp(word);
}

// ---- The table ----

struct Command {
    // Exact, case-sensitive command word and the handler it selects.
    const char* word;
    CommandHandler handler;
};

// Every word is distinct, so order does not change the result; "-fru" words are absent because
// tolvanMain routes them by substring first.
constexpr Command kCommands[] = {
    {"-m", cmdIp},
    {"-a", cmdMac},
    {"-k", cmdMask},
    {"-g", cmdGateway},
    {"-dhcp", cmdDhcp},
    {"-garp", cmdGarp},
    {"-vlan", cmdVlan},
    {"-r", cmdColdReset},
    {"-fd", cmdFactoryDefault},
    {"-fdl", cmdFactoryDefaultLan},
    {"-fde", cmdFactoryDefaultAll},
    {"-ver", cmdVersion},
    {"-selftest", cmdSelfTest},
    {"-raw", cmdRaw},
    {"-summary", cmdSummary},
    {"-hostname", cmdHostName},
    {"-fan", cmdFan},
    {"-clrint", cmdClearIntrusion},
    {"-reset", cmdSystemReset},
    {"-soft", cmdSoftShutDown},
    {"-addrptl", cmdAddressProtocol},
    {"-lockdown", cmdLockdown},
    {"-cpld", cmdCpld},
    {"-conf", cmdConfiguration},
    {"-generalfiledownload", cmdGeneralFileDownload},
    {"-generalfileupload", cmdGeneralFileUpload},
    {"-mel", cmdMaintenanceLog},
    {"-ipv6", cmdIpv6},
    {"-sel", cmdSel},
    {"-sdr", cmdSdr},
    {"-user", cmdUser},
    {"-nm", cmdNodeManager},
    {"-pminfo", cmdPowerSupplyInfo},
    {"-psfruinfo", cmdPowerSupplyFru},
    {"-psbbpinfo", cmdBatteryInfo},
    {"-autodischarge", cmdAutoDischarge},
    {"-discharge", cmdDischarge},
    {"-nd", cmdNodara},
    {"-nvme", cmdNvme},
    {"-kavu", cmdKavu},
    {"-dcmi", cmdDcmi},
};

}  // namespace

// Linear exact search; nullptr makes tolvanMain show the unknown-command info.
CommandHandler findCommand(const char* word) {
    for (const Command& command : kCommands) {
        if (is(word, command.word)) return command.handler;
    }
    return nullptr;
}

int dispatchFru(int argc, char** argv) {
    const char* word = argv[1];
    BYTE device = 0;
    if (!fruDeviceFromWord(word, &device)) return errorHelp(word);
    // Set before any help, so even "-fru2 -help" leaves fruFlag at 2.
    fruFlag = device;
    // Exact match: "-fru01" selects device 1 but without the extra fields.
    BOOL extraFields = is(word, "-fru1") ? TRUE : FALSE;
    if (argc == 2 || isHelpOperand(argc, argv)) return help(word);
    if (argc == 3) return fruRead(word, argv[2], extraFields);
    if (argc == 4) return fruWrite(word, argv[2], extraFields);
    // Both version numbers must parse before the guard runs.
    if (argc == 5 && is(argv[2], "ver")) {
        int major = 0;
        int minor = 0;
        if (!readDecimal(argv[3], &major) || !readDecimal(argv[4], &minor)) {
            return rejectOperand("Invalid version number.");
        }
        guardLockdown();
        return notBuiltYet("bmc_SetFRUVer");
    }
    // Exactly 14 words after "dmi" (argv[3] to argv[16]); an empty word such as "" counts, as in
    // the help example.
    if (argc == 17 && is(argv[2], "dmi")) {
        guardLockdown();
        return notBuiltYet("bmc_DMIToFRU");
    }
    return errorHelp(word);
}
