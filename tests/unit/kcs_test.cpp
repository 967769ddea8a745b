// The KCS port transport against a fake BMC: write and read phases, time-outs, error recovery
// and the detection that picks the port pair.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cvnipmi.h"
#include "fake_kcs_bmc.h"
#include "fake_platform.h"
#include "kcs_linux.h"

namespace {

using fake::Bytes;

// Builds a Get Device ID answer frame: netFn 0x1C and command 0x01 first, the completion code at
// index 2 and the IPMI version at index 7, so detection cases can vary just those two bytes.
Bytes getDeviceIdAnswer(uint8_t cc, uint8_t ipmiVersion) {
    return {0x1C, 0x01, cc, 0x20, 0x81, 0x02, 0x10, ipmiVersion, 0xBF, 0x57, 0x01, 0x00};
}

// Keeps every recorded operation not starting with 'R' and joins them with single spaces, so the
// expected strings list only register writes, e.g. "C61 D18 C62 D01" for a two-byte request.
std::string writesOf(const fake::KcsBmc& bmc) {
    std::string text;
    for (const std::string& op : bmc.ops)
        if (op[0] != 'R') text += (text.empty() ? "" : " ") + op;
    return text;
}

class KcsTest : public ::testing::Test {
   protected:
    // Every test starts with one BMC on the bus, the 0xCA2/0xCA3 pair selected, port access
    // granted and no wake-up wait; loops call SetUp again because the cases share one fixture.
    void SetUp() override {
        fake::reset();
        bus.bmcs = {&bmc};
        fake::state.ports = &bus;
        KCS_DATA = 0xCA2;
        KCS_STATUS = 0xCA3;
        isRootPermission = FALSE;
        ioPortsGranted = TRUE;
        waitBMCWakeupFlag = 0;
        resp_data_len = 0;
    }
    void TearDown() override { fake::reset(); }

    // Sends one frame over the ports; returns the response frame.
    Bytes transact(Bytes frame) {
        // The response length is not returned; kcs_Interface leaves it in the global
        // resp_data_len, which is read only after the call.
        unsigned char response[IPMI_FRAME_MAX] = {};
        EXPECT_EQ(kcs_Interface(frame.data(), response, static_cast<int>(frame.size()), 0), 0);
        return Bytes(response, response + resp_data_len);
    }

    // The bus holds this object's address, so tests replace it by assignment rather than by a new
    // object to keep bus.bmcs valid.
    fake::KcsBmc bmc{0xCA2, 0xCA3};
    fake::KcsBus bus;
};

TEST_F(KcsTest, WritesTheFrameThenReadsUntilIdle) {
    struct Case {
        Bytes request, response;
        const char* writes;
    };
    // After the write phase, each answer byte read is acknowledged by one D68 write, so the D68
    // count equals the answer length: 12, 8 and 3 in these cases.
    const Case cases[] = {
        // Two bytes: the first goes in the loop, the second after WRITE_END.
        {{0x18, 0x01},
         getDeviceIdAnswer(0x00, 0x02),
         "C61 D18 C62 D01 D68 D68 D68 D68 D68 D68 D68 D68 D68 D68 D68 D68"},
        {{0x30, 0x02, 0x01, 0x03, 0x00, 0x00},
         {0x34, 0x02, 0x00, 0x11, 0x0A, 0x00, 0x00, 0x05},
         "C61 D30 D02 D01 D03 D00 C62 D00 D68 D68 D68 D68 D68 D68 D68 D68"},
        // Only netFn, command and completion code.
        {{0x18, 0x01}, {0x1C, 0x01, 0xC1}, "C61 D18 C62 D01 D68 D68 D68"},
    };
    for (const Case& c : cases) {
        SetUp();
        // Assignment resets the fake's recorded state while keeping the address SetUp put on the
        // bus.
        bmc = fake::KcsBmc(0xCA2, 0xCA3);
        bmc.ibfPolls = 3;
        bmc.responder = [&](const Bytes&) { return c.response; };
        EXPECT_EQ(transact(c.request), c.response);
        EXPECT_EQ(resp_data_len, static_cast<int>(c.response.size()));
        EXPECT_EQ(bmc.requests, std::vector<Bytes>{c.request});
        EXPECT_EQ(writesOf(bmc), c.writes);
        EXPECT_EQ(bmc.state(), KCS_IDLE_STATE);
        // A set OBF bit would mean a byte was still waiting after the transfer ended.
        EXPECT_EQ(bmc.in(0xCA3) & KCS_OBF, 0) << "dummy byte left unread";
        // A nonzero deadline would mean a time-out armed during the transfer was never cancelled.
        EXPECT_EQ(fake::state.alarmDeadline, 0u) << "alarm left armed";
    }
}

// A 200-byte answer exceeds IPMI_FRAME_MAX, so only the first IPMI_FRAME_MAX bytes are kept, yet
// the rest must still be read so the BMC returns to IDLE.
TEST_F(KcsTest, AnswerLongerThanTheFrameIsTruncatedAndDrained) {
    Bytes answer(200);
    for (size_t i = 0; i < answer.size(); ++i) answer[i] = static_cast<uint8_t>(i);
    bmc.responder = [&](const Bytes&) { return answer; };
    Bytes got = transact({0x18, 0x01});
    EXPECT_EQ(resp_data_len, IPMI_FRAME_MAX);
    EXPECT_EQ(got, Bytes(answer.begin(), answer.begin() + IPMI_FRAME_MAX));
    EXPECT_EQ(bmc.state(), KCS_IDLE_STATE);  // every byte acknowledged, transfer complete
}

// Death-test child: standard output is folded into standard error and, at exit, the BMC's
// register history and the elapsed fake time are appended, so one pattern checks them all.
fake::KcsBmc* bmcToDump = nullptr;

// Runs at exit in the death-test child and prints the op history and whole fake seconds (integer
// division of the microsecond clock) in the format the expected pattern matches.
void dumpAtExit() {
    std::fprintf(stderr, "|ops: %s|s: %llu|", bmcToDump->opsText(16).c_str(),
                 static_cast<unsigned long long>(fake::state.clockMicroseconds / 1000000));
}

void transactInChild(fake::KcsBmc& bmc, Bytes frame) {
    bmcToDump = &bmc;
    std::atexit(dumpAtExit);
    // Pending standard output is flushed before dup2 so nothing buffered earlier lands after the
    // redirect or is lost.
    std::fflush(stdout);
    // EXPECT_EXIT matches only standard error, so standard output is pointed at it to check both
    // streams with one pattern; unbuffered output keeps their order.
    dup2(STDERR_FILENO, STDOUT_FILENO);
    setvbuf(stdout, nullptr, _IONBF, 0);
    unsigned char response[IPMI_FRAME_MAX];
    // Each case is expected to end the process inside this call, so the response buffer is never
    // read.
    kcs_Interface(frame.data(), response, static_cast<int>(frame.size()), 0);
}

// Escapes regex metacharacters so literal expected text, such as the '|' separators and "[kcs]",
// matches itself.
std::string exactPattern(const std::string& text) {
    std::string pattern;
    for (char ch : text) {
        if (std::string(".[]()*+?{}|^$\\").find(ch) != std::string::npos) pattern += '\\';
        pattern += ch;
    }
    return pattern;
}

const char* const EXIT_LINE = "\n [kcs] kcs_error_exit:\n";
const char* const ERROR_LINE = "\n [kcs] kcs_error:";
// The write phase of a two-byte request, with the status read ("R00") after each write.
const char* const FRAME_WRITTEN = "C61 R00 D18 R00 C62 R00 D01";
// The register sequence the transport produces while recovering from an unexpected state, shared
// by the error cases.
const char* const RECOVERY = "C60 R00 D00 R01 D68 R00";

// opsIsTail lets a case match only the end of the op history (".*" before it), used where the
// history is too long to spell out; seconds is 1 for time-out cases and 0 where the failure is
// seen at once.
TEST_F(KcsTest, FailuresEndTheProcess) {
    struct Case {
        const char* name;
        void (*setup)(fake::KcsBmc&);
        int wakeupFlag;
        std::string output;
        std::string ops;
        bool opsIsTail;
        int seconds;
    };
    const std::string written = FRAME_WRITTEN;
    // With waitBMCWakeupFlag set to 1 the exit line is not printed: the time-out case prints
    // nothing and the wrong-state case prints only the error line.
    const Case cases[] = {
        {"BMC never takes WRITE_START", [](fake::KcsBmc& b) { b.stallIbfAtWrite = 0; }, 0,
         EXIT_LINE, "C61", false, 1},
        {"silent while waiting for a restarting BMC",
         [](fake::KcsBmc& b) { b.stallIbfAtWrite = 0; }, 1, "", "C61", false, 1},
        {"BMC never takes the last byte", [](fake::KcsBmc& b) { b.stallIbfAtWrite = 3; }, 0,
         EXIT_LINE, written, false, 1},
        {"BMC enters READ and never offers a byte", [](fake::KcsBmc& b) { b.stallResponse = true; },
         0, EXIT_LINE, written, false, 1},
        {"IDLE after WRITE_START",
         [](fake::KcsBmc& b) { b.wrongStateAtWrite = 0, b.wrongState = KCS_IDLE_STATE; }, 0,
         std::string(ERROR_LINE) + EXIT_LINE, std::string("C61 ") + RECOVERY, false, 0},
        {"recovery line only while waiting for a restarting BMC",
         [](fake::KcsBmc& b) { b.wrongStateAtWrite = 0, b.wrongState = KCS_IDLE_STATE; }, 1,
         ERROR_LINE, std::string("C61 ") + RECOVERY, false, 0},
        {"ERROR state in the read phase",
         [](fake::KcsBmc& b) { b.wrongStateAtWrite = 3, b.wrongState = 0xC0; }, 0,
         std::string(ERROR_LINE) + EXIT_LINE, written + " C60 R1C D00 R01 D68 R00", false, 0},
        {"recovery stops at a wait that times out",
         [](fake::KcsBmc& b) {
             // The comma operator lets one expression statement set all three fields.
             b.wrongStateAtWrite = 0, b.wrongState = KCS_IDLE_STATE, b.stallIbfAtWrite = 1;
         },
         0, std::string(ERROR_LINE) + EXIT_LINE, "C61 C60", false, 1},
        {"runaway answer is aborted after the read limit",
         [](fake::KcsBmc& b) { b.endlessResponse = true; }, 0, std::string(ERROR_LINE) + EXIT_LINE,
         std::string("D68 ") + RECOVERY, true, 0},
        {"no I/O privilege: the KCS error line, no register written",
         [](fake::KcsBmc&) { ioPortsGranted = FALSE; }, 0, EXIT_LINE, "", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        bmc = fake::KcsBmc(0xCA2, 0xCA3);
        c.setup(bmc);
        waitBMCWakeupFlag = c.wakeupFlag;
        // Anchored at both ends, so the child's whole output must be exactly the text, then the
        // ops, then the seconds.
        std::string pattern = "^" + exactPattern(c.output) +
                              "\\|ops: " + (c.opsIsTail ? ".*" : "") + exactPattern(c.ops) +
                              "\\|s: " + std::to_string(c.seconds) + "\\|$";
        EXPECT_EXIT(transactInChild(bmc, {0x18, 0x01}), ::testing::ExitedWithCode(EXIT_KCS_FAILED),
                    pattern);
    }
}

// Worked case "IPMI 1.5 by probe 3 after 0xCA8 answered": 0xCA2 answers version 0x51, not 2.0, so
// probe 2 asks 0xCA8, which also answers 0x51; probe 3 then accepts 1.5 at 0xCA2, giving two
// requests there and one at 0xCA8.
TEST_F(KcsTest, DetectionPicksThePortPair) {
    // ipmiVersion 0: nothing at that pair; cc: the answer's completion code.
    struct Site {
        uint8_t ipmiVersion;
        uint8_t cc = 0;
    };
    struct Case {
        const char* name;
        Site at2, at8;
        int result;
        uint8_t version;
        unsigned int dataPort, statusPort;
        size_t requestsAt2, requestsAt8;
    };
    const Case cases[] = {
        {"IPMI 2.0 at 0xCA2 by probe 1", {0x02}, {0x02}, 0, 0x02, 0xCA2, 0xCA3, 1, 0},
        {"IPMI 2.0 at 0xCA8 by probe 2", {0}, {0x02}, 0, 0x02, 0xCA8, 0xCAC, 0, 1},
        {"IPMI 1.5 by probe 3 after 0xCA8 answered", {0x51}, {0x51}, 0, 0x51, 0xCA2, 0xCA3, 2, 1},
        {"IPMI 1.5 by probe 3, nothing at 0xCA8", {0x51}, {0}, 0, 0x51, 0xCA2, 0xCA3, 2, 0},
        {"error answers fail detection", {0x02, 0xC1}, {0x02, 0xC1}, 1, 0, 0xCA2, 0xCA3, 2, 1},
        {"no BMC at all", {0}, {0}, 1, 0, 0xCA2, 0xCA3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Fresh fakes per case, so request counts start at zero.
        fake::KcsBmc at2(0xCA2, 0xCA3), at8(0xCA8, 0xCAC);
        bus.bmcs.clear();
        bus.touched.clear();
        // Only sites with a nonzero version join the bus; the others model a pair with nothing
        // behind it.
        for (auto [bmcAt, site] : {std::pair{&at2, c.at2}, std::pair{&at8, c.at8}}) {
            if (site.ipmiVersion == 0) continue;
            bmcAt->responder = [site](const Bytes&) {
                return getDeviceIdAnswer(site.cc, site.ipmiVersion);
            };
            bus.bmcs.push_back(bmcAt);
        }
        unsigned char version = 0;
        EXPECT_EQ(init_ipmi(&version), c.result);
        EXPECT_EQ(version, c.version);
        EXPECT_EQ(KCS_DATA, c.dataPort);
        EXPECT_EQ(KCS_STATUS, c.statusPort);
        EXPECT_EQ(at2.requests.size(), c.requestsAt2);
        EXPECT_EQ(at8.requests.size(), c.requestsAt8);
        // A pair with nothing behind it is only looked at, never written.
        for (const std::string& access : bus.touched)
            EXPECT_EQ(access.rfind("in ", 0), 0u) << access;
    }
}

TEST_F(KcsTest, LaterRequestsUseThePairDetectionChose) {
    fake::KcsBmc at8(0xCA8, 0xCAC);
    // Answers Get Device ID as IPMI 2.0 so detection settles on 0xCA8, and any other command with
    // a three-byte frame echoing the command and completion code 0.
    at8.responder = [](const Bytes& request) {
        return request[1] == 0x01 ? getDeviceIdAnswer(0x00, 0x02) : Bytes{0x34, request[1], 0x00};
    };
    bus.bmcs = {&at8};
    unsigned char version = 0;
    ASSERT_EQ(init_ipmi(&version), 0);
    EXPECT_EQ(transact({0x30, 0x02, 0x01, 0x03, 0x00, 0x00}), (Bytes{0x34, 0x02, 0x00}));
    EXPECT_EQ(at8.requests.back(), (Bytes{0x30, 0x02, 0x01, 0x03, 0x00, 0x00}));
}

}  // namespace
