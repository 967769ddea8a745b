// The request runner and the device-driver transport against a scripted IPMI device.
#include <gtest/gtest.h>
#include <linux/ipmi.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "cvnipmi.h"
#include "fake_platform.h"
#include "kcs2_linux.h"
#include "kcs_linux.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The fields of one SEND_COMMAND as the fake saw it; slaveAddr stays zero unless the address is
// IPMB.
struct SentRequest {
    int addrType;
    int channel;
    int slaveAddr;
    int netfn;
    int cmd;
    Bytes data;
};

// Answers each SEND_COMMAND with the next scripted answer (completion code first); without a
// script it answers Get Device ID as an IPMI 2.0 BMC and everything else with 0xC1.
struct FakeIpmiDevice : fake::Device {
    std::vector<SentRequest> sent;
    std::deque<Bytes> answers;
    std::deque<Bytes> picmgAnswers;  // the PICMG probe at open; none: "not PICMG"
    // The answer queued by the last send, handed out by the next receive.
    Bytes pending;
    unsigned int myAddress = 0;
    // The descriptor open returns for /dev/ipmi0; any other path fails with -1.
    int openResult = 3;

    int open(const char* path) override { return std::strcmp(path, "/dev/ipmi0") == 0 ? openResult : -1; }

    // Requests the fake does not know fail with ENOTTY, so an unexpected ioctl shows up as a
    // failure.
    int ioctl(int, unsigned long request, void* arg) override {
        if (request == IPMICTL_SET_GETS_EVENTS_CMD) return 0;
        if (request == IPMICTL_SET_MY_ADDRESS_CMD) {
            myAddress = *static_cast<unsigned int*>(arg);
            return 0;
        }
        if (request == IPMICTL_SEND_COMMAND) return send(*static_cast<ipmi_req*>(arg));
        if (request == IPMICTL_RECEIVE_MSG_TRUNC) return receive(*static_cast<ipmi_recv*>(arg));
        errno = ENOTTY;
        return -1;
    }

    int send(const ipmi_req& req) {
        SentRequest s{};
        const auto* addr = reinterpret_cast<const ipmi_addr*>(req.addr);
        s.addrType = addr->addr_type;
        s.channel = addr->channel;
        if (addr->addr_type == IPMI_IPMB_ADDR_TYPE)
            s.slaveAddr = reinterpret_cast<const ipmi_ipmb_addr*>(req.addr)->slave_addr;
        s.netfn = req.msg.netfn;
        s.cmd = req.msg.cmd;
        s.data.assign(req.msg.data, req.msg.data + req.msg.data_len);
        sent.push_back(s);
        // PICMG requests draw from their own queue so the probe at open never consumes the test's
        // scripted answers; without one the answer is 0xC1.
        if (s.netfn == 0x2C) {
            pending = picmgAnswers.empty() ? Bytes{0xC1} : picmgAnswers.front();
            if (!picmgAnswers.empty()) picmgAnswers.pop_front();
        } else if (!answers.empty()) {
            pending = answers.front();
            answers.pop_front();
        } else if (s.netfn == 0x06 && s.cmd == 0x01) {
            pending = {0x00, 0x20, 0x01, 0x03, 0x10, 0x02, 0xBF, 0x00, 0x00, 0x00, 0x00, 0x00};
        } else {
            pending = {0xC1};
        }
        return 0;
    }

    // Copies at most the caller's room and reports the copied length; a longer answer still fills
    // the buffer but returns -1 with EMSGSIZE, as a truncating receive does.
    int receive(ipmi_recv& recv) {
        size_t room = recv.msg.data_len;
        size_t count = pending.size() < room ? pending.size() : room;
        std::memcpy(recv.msg.data, pending.data(), count);
        recv.msg.data_len = static_cast<unsigned short>(count);
        recv.recv_type = IPMI_RESPONSE_RECV_TYPE;
        if (pending.size() > room) {
            errno = EMSGSIZE;
            return -1;
        }
        return 0;
    }

    // Requests after the PICMG probe at open.
    std::vector<SentRequest> afterOpen() const {
        std::vector<SentRequest> rest;
        for (const auto& s : sent)
            if (s.netfn != 0x2C) rest.push_back(s);
        return rest;
    }
};

class TransportTest : public ::testing::Test {
protected:
    FakeIpmiDevice device;

    // initKCS starts at -1, the value a failed detection leaves, so the first request runs
    // detection; the interface starts unopened with both addresses 0x20.
    void SetUp() override {
        fake::reset();
        fake::state.device = &device;
        initKCS = -1;
        resp_data_len = 0;
        open_ipmi_drv = 0;
        ipmb_target_addr = 0;
        waitBMCWakeupFlag = 0;
        isRootPermission = FALSE;
        ioPortsGranted = FALSE;
        ipmi_open_intf.fd = 0;
        ipmi_open_intf.opened = 0;
        ipmi_open_intf.my_addr = 0x20;
        ipmi_open_intf.target_addr = 0x20;
        ipmi_open_intf.target_channel = 0;
    }

    BYTE run(BYTE netFn, BYTE cmd, Bytes data, Bytes* response) {
        // Sixteen spare bytes past IPMI_RESPONSE_DATA_MAX are filled with 0xEE so any write beyond
        // the documented size is caught; length starts at 0xFFFF so an unset length fails the
        // bound check.
        BYTE buffer[IPMI_RESPONSE_DATA_MAX + 16];
        std::memset(buffer, 0xEE, sizeof(buffer));
        DWORD length = 0xFFFF;
        BYTE cc = runIpmiCmd(0x20, netFn, cmd, data.data(), static_cast<int>(data.size()), buffer,
                             &length);
        EXPECT_LE(length, static_cast<DWORD>(IPMI_RESPONSE_DATA_MAX));
        // Nothing may be written past the documented buffer size.
        for (size_t i = IPMI_RESPONSE_DATA_MAX; i < sizeof(buffer); ++i) EXPECT_EQ(buffer[i], 0xEE);
        if (response != nullptr) response->assign(buffer, buffer + length);
        return cc;
    }
};

TEST_F(TransportTest, FramesRequestAndSplitsCompletionCodeFromData) {
    // Denied port privilege skips KCS detection, so only the request and the PICMG probe reach the
    // device.
    fake::state.ioplResult = -1;  // no detection: only the request itself goes out
    device.answers = {{0x00, 0x01, 0x03, 0x0A, 0x00, 0x00, 0x05}};
    Bytes response;
    EXPECT_EQ(run(0x0C, 0x02, {0x01, 0x03, 0x00, 0x00}, &response), 0x00);
    EXPECT_EQ(response, (Bytes{0x01, 0x03, 0x0A, 0x00, 0x00, 0x05}));
    // Seven answer bytes (completion code plus six data) plus netFn and command give a frame
    // length of 9.
    EXPECT_EQ(resp_data_len, 9);
    EXPECT_EQ(open_ipmi_drv, 1);

    auto sent = device.afterOpen();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].addrType, IPMI_SYSTEM_INTERFACE_ADDR_TYPE);
    EXPECT_EQ(sent[0].channel, IPMI_BMC_CHANNEL);
    EXPECT_EQ(sent[0].netfn, 0x0C);
    EXPECT_EQ(sent[0].cmd, 0x02);
    EXPECT_EQ(sent[0].data, (Bytes{0x01, 0x03, 0x00, 0x00}));
}

TEST_F(TransportTest, EdgeAnswersAndRequests) {
    fake::state.ioplResult = -1;
    Bytes response;
    // No data: a two-byte frame, no message data.
    device.answers = {{0x00}};
    EXPECT_EQ(run(0x06, 0x01, {}, &response), 0x00);
    EXPECT_TRUE(response.empty());
    EXPECT_TRUE(device.afterOpen().back().data.empty());
    // A completion code other than 0 is the result even with data.
    device.answers = {{0xCC, 0x01, 0x02}};
    EXPECT_EQ(run(0x06, 0x01, {}, nullptr), 0xCC);
    // The network function keeps only its low six bits.
    device.answers = {{0x00}};
    // 0x46 masked to its low six bits is 0x06.
    run(0x46, 0x01, {}, nullptr);
    EXPECT_EQ(device.afterOpen().back().netfn, 0x06);
    // An empty message carries no completion code: an unspecified error, nothing read.
    device.answers = {{}};
    EXPECT_EQ(run(0x06, 0x01, {}, &response), CC_UNSPECIFIED_ERROR);
    EXPECT_TRUE(response.empty());
}

TEST_F(TransportTest, OverlongAnswerIsTruncatedToTheFrame) {
    fake::state.ioplResult = -1;
    // An 1100-byte answer with completion code 0 must come back as exactly IPMI_RESPONSE_DATA_MAX
    // data bytes.
    Bytes huge(1100, 0x5A);
    huge[0] = 0x00;
    device.answers = {huge};
    Bytes response;
    EXPECT_EQ(run(0x06, 0x01, {}, &response), 0x00);
    EXPECT_EQ(response.size(), static_cast<size_t>(IPMI_RESPONSE_DATA_MAX));
    EXPECT_EQ(resp_data_len, IPMI_FRAME_MAX);
}

TEST_F(TransportTest, RequestBeyondTheFrameIsNeverSent) {
    fake::state.ioplResult = -1;
    // 127 data bytes are refused before the device is opened, so not even the PICMG probe is sent;
    // 126 is the largest size accepted.
    EXPECT_EQ(run(0x06, 0x01, Bytes(127, 0x01), nullptr), CC_REQUEST_DATA_LENGTH_INVALID);
    EXPECT_TRUE(device.sent.empty());
    device.answers = {{0x00}};
    EXPECT_EQ(run(0x06, 0x01, Bytes(126, 0x01), nullptr), 0x00);
    EXPECT_EQ(device.afterOpen().back().data.size(), 126u);
}

// Without the privilege override detection runs through the device: one Get Device ID, then the
// two requests, three sends in all.
TEST_F(TransportTest, DetectionRunsOnceWhenItSucceedsAndAgainWhileItFails) {
    run(0x06, 0x04, {}, nullptr);
    run(0x06, 0x04, {}, nullptr);
    auto sent = device.afterOpen();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].cmd, 0x01);  // Get Device ID, once
    EXPECT_EQ(initKCS, 0);

    SetUp();
    device.sent.clear();
    // A BMC whose device ID fails: every request repeats the three probes.
    device.answers = {{0xC1}, {0xC1}, {0xC1}, {0x00}, {0xC1}, {0xC1}, {0xC1}, {0x00}};
    run(0x06, 0x04, {}, nullptr);
    run(0x06, 0x04, {}, nullptr);
    sent = device.afterOpen();
    ASSERT_EQ(sent.size(), 8u);
    EXPECT_EQ(initKCS, -1);
}

TEST_F(TransportTest, PicmgShelfAddressIsAdopted) {
    fake::state.ioplResult = -1;
    // The first answer replies to the PICMG probe; the 0x82 at the end of the second becomes
    // my_addr, while the driver's address stays 0x20.
    device.picmgAnswers = {{0x00, 0x00, 0x12}, {0x00, 0x00, 0x00, 0x82}};
    device.answers = {{0x00}};
    run(0x06, 0x01, {}, nullptr);
    ASSERT_EQ(device.sent.size(), 3u);
    EXPECT_EQ(device.sent[0].netfn, 0x2C);
    EXPECT_EQ(device.sent[0].data, (Bytes{0x00}));
    EXPECT_EQ(device.sent[1].cmd, 0x01);
    EXPECT_EQ(ipmi_open_intf.my_addr, 0x82u);
    EXPECT_EQ(device.myAddress, 0x20u);
}

TEST_F(TransportTest, BridgedRequestsAreAddressedToTheIpmbController) {
    fake::state.ioplResult = -1;
    // 0x16 masked to four bits gives channel 0x06.
    ipmi_open_intf.target_channel = 0x16;  // only the low four bits count
    // A target other than 0x20 sends the request as an IPMB message to that slave address.
    ipmb_target_addr = 0x2C;
    device.answers = {{0x00, 0x50}};
    Bytes response;
    EXPECT_EQ(run(0x2E, 0xC8, {0x57, 0x01, 0x00}, &response), 0x00);
    EXPECT_EQ(response, (Bytes{0x50}));
    auto bridged = device.sent.back();
    EXPECT_EQ(bridged.addrType, IPMI_IPMB_ADDR_TYPE);
    EXPECT_EQ(bridged.channel, 0x06);
    EXPECT_EQ(bridged.slaveAddr, 0x2C);

    ipmb_target_addr = 0x20;  // the program's own address means the BMC itself
    device.answers = {{0x00}};
    run(0x06, 0x01, {}, nullptr);
    EXPECT_EQ(device.sent.back().addrType, IPMI_SYSTEM_INTERFACE_ADDR_TYPE);
}

// A non-root user ends the process with status 42 and this message.
TEST_F(TransportTest, NonRootUserEndsWithStatus42) {
    fake::state.uid = 1000;
    fake::state.ioplResult = -1;
    EXPECT_EXIT(run(0x06, 0x01, {}, nullptr), ::testing::ExitedWithCode(42),
                "Please use root permission to launch TOLVAN.");
}

// Ports that must never be touched: any access aborts the process.
struct UntouchablePorts : fake::Ports {
    // Any port access aborts, which would not give exit status 21, so the test also proves the
    // ports are untouched.
    unsigned char in(unsigned short) override { std::abort(); }
    void out(unsigned char, unsigned short) override { std::abort(); }
};

TEST_F(TransportTest, NoDeviceAndNoPortPrivilegeEndsWithStatus21) {
    UntouchablePorts ports;
    fake::state.device = nullptr;
    fake::state.ports = &ports;
    fake::state.ioplResult = -1;
    EXPECT_EXIT(run(0x06, 0x01, {}, nullptr), ::testing::ExitedWithCode(21), "");
}

}  // namespace
