// BMC cold reset, factory defaults and the wait for the restarted BMC to answer again.
#include "generic_util.h"

#include <cstdio>

#include "cvnipmi.h"
#include "tolvan.h"

namespace {

// Cold Reset in the application function set, sent with no data.
constexpr BYTE CMD_COLD_RESET = 0x02;

// Pass counts of the wake-up wait: probing starts at the first, the wait gives up at the second.
constexpr int WAKEUP_FIRST_PROBE_PASS = 80;
// One pass is a one-second sleep plus a dot; from pass 80 on, each pass also sends a probe.
constexpr int WAKEUP_GIVE_UP_PASS = 120;
// With probing from pass 80 and the give-up at 120, this breaks the line only once, after a failed
// probe at pass 80.
constexpr int WAKEUP_LINE_PASSES = 40;

// Indices into resetDefaultMessage: the first goes to stdout, the other two to stderr.
enum { MSG_COMPLETED = 0, MSG_FAILED = 1, MSG_IPMI15 = 2 };

// Only the completion code of these requests matters.
BYTE send(BYTE netFn, BYTE cmd, BYTE* data, int dataLength) {
    BYTE respBuf[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    return runIpmiCmd(BMC_SLAVE_ADDR, netFn, cmd, data, dataLength, respBuf, &respLength);
}

// The common ending once a reset request was accepted.
int finishAccepted() {
    // Waits only while waitBMCWakeupFlag is 1; any other value ends the command right after its
    // success line.
    return waitBMCWakeupFlag == 1 ? waitBMCWakeup() : EXIT_OK;
}

int reportFactoryDefault(BYTE cc) {
    if (cc != 0) {
        std::fputs(resetDefaultMessage[MSG_FAILED], stderr);
        return EXIT_REQUEST_FAILED;
    }
    std::fputs(resetDefaultMessage[MSG_COMPLETED], stdout);
    return finishAccepted();
}

bool isOemFirmware(BYTE code) {
    // Version codes 3 to 41 and 255 take the vendor requests. For example, 40 does, 2 goes to the
    // generic IPMI 2.0 request, and 45 or 1 gets the IPMI 1.5 refusal.
    return (code >= 3 && code <= 41) || code == 255;
}
constexpr BYTE GENERIC_IPMI20 = 2;

// The three strengths of a factory default; which request performs one depends on the
// firmware family.
enum class Strength { Plain, All, Lan };

int factoryDefault(Strength strength) {
    // version must be current before the family checks below read it.
    BYTE cc = getIPMIVersion();
    if (cc != 0) {
        printGetErrorMessage("IPMI firmware revision", cc);
        return EXIT_REQUEST_FAILED;
    }
    if (isOemFirmware(version)) {
        bool ami = isAmiFirmware(version);
        switch (strength) {
            case Strength::Plain:
                // Plain uses one request for both families.
                cc = ipmi20PlusVendderFactory();
                break;
            case Strength::All:
                cc = ami ? ipmi20PlusVendderFactoryAllAMIR3() : ipmi20PlusVendderFactoryAll();
                break;
            case Strength::Lan:
                cc = ami ? ipmi20PlusVendderFactoryLanAMIR3() : ipmi20PlusVendderFactoryLan();
                break;
        }
    } else if (version == GENERIC_IPMI20) {
        cc = ipmi20PlusFactory();
    } else {
        std::fputs(resetDefaultMessage[MSG_IPMI15], stderr);
        return EXIT_NOT_SUPPORTED;
    }
    return reportFactoryDefault(cc);
}

}  // namespace

BYTE coldReset() {
    return send(NETFN_APP, CMD_COLD_RESET, nullptr, 0);
}
BYTE ipmi20PlusVendderFactory() {
    return send(NETFN_OEM, 0x40, nullptr, 0);
}
BYTE ipmi20PlusVendderFactoryAll() {
    return send(NETFN_OEM, 0x41, nullptr, 0);
}
BYTE ipmi20PlusVendderFactoryLan() {
    return send(NETFN_OEM, 0x42, nullptr, 0);
}
BYTE ipmi20PlusVendderFactoryAllAMIR3() {
    // Same command and empty data as ipmi20PlusVendderFactoryAll; the AMI LAN variant below
    // differs only by the data byte 0x01.
    return send(NETFN_OEM, 0x41, nullptr, 0);
}

BYTE ipmi20PlusVendderFactoryLanAMIR3() {
    BYTE data[1] = {0x01};
    return send(NETFN_OEM, 0x41, data, sizeof(data));
}

BYTE ipmi20PlusFactory() {
    BYTE data[9] = {0x5E, 0x2B, 0x00, 0x0A, 0x01, 0xFF, 0x00, 0x00, 0x00};
    return send(NETFN_OEM_GROUP, 0xCC, data, sizeof(data));
}

BYTE removeFactoryPasswordSetting(BYTE option) {
    BYTE data[1] = {option};
    return send(NETFN_OEM, 0x48, data, sizeof(data));
}

// Sends the same request as ipmi20PlusVendderFactory: OEM command 0x40 with no data.
BYTE removeFactoryPasswordSettingToADMIN() {
    return send(NETFN_OEM, 0x40, nullptr, 0);
}

int waitBMCWakeup() {
    std::printf("Please wait a few minutes for the BMC to restart.\n");
    // The give-up check runs before the probe, so passes 80 to 119 probe (40 probes) and pass 120
    // only gives up; each probe adds its own time to the one-second sleep.
    for (int pass = 1;; ++pass) {
        std::printf(".");
        cvn_sleep(1000);
        if (pass >= WAKEUP_GIVE_UP_PASS) {
            // The flag is cleared on both exits, so a later finishAccepted does not wait again.
            waitBMCWakeupFlag = 0;
            std::fprintf(stderr, "Does not detect IPMI device.\n");
            return EXIT_REQUEST_FAILED;
        }
        if (pass < WAKEUP_FIRST_PROBE_PASS) continue;
        if (getIPMIVersion() == 0) {
            std::printf("\n");
            waitBMCWakeupFlag = 0;
            return doneAndReturnZero();
        }
        if (pass % WAKEUP_LINE_PASSES == 0) std::printf("\n");
    }
}

int bmc_ColdReset() {
    BYTE cc = coldReset();
    if (cc != 0) {
        printOtherErrorMessage("Failed to perform BMC cold reset", cc);
        return EXIT_REQUEST_FAILED;
    }
    std::printf("BMC cold reset successfully completed!\n");
    return finishAccepted();
}

int bmc_FactoryDefault() {
    return factoryDefault(Strength::Plain);
}
int bmc_FactoryDefaultAll() {
    return factoryDefault(Strength::All);
}
int bmc_FactoryDefaultLan() {
    return factoryDefault(Strength::Lan);
}

int bmc_RemoveFactoryPasswordSetting(BYTE option) {
    // Every nonzero completion code prints the same option-2 hint.
    if (removeFactoryPasswordSetting(option) != 0) {
        std::fprintf(stderr, "The current BMC firmware only supports option 2\n");
        return EXIT_REQUEST_FAILED;
    }
    std::fputs(resetDefaultMessage[MSG_COMPLETED], stdout);
    return finishAccepted();
}

int bmc_RemoveFactoryPasswordSettingToADMIN() {
    if (removeFactoryPasswordSettingToADMIN() != 0) {
        printNotSupportedMessage();
        return EXIT_NOT_SUPPORTED;
    }
    std::fputs(resetDefaultMessage[MSG_COMPLETED], stdout);
    return finishAccepted();
}
