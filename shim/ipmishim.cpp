// ipmishim: an LD_PRELOAD library that plays the Linux IPMI driver and its character device
// for a dynamically linked program, carrying each request to a BMC that speaks the VM
// protocol (bmcsim, OpenIPMI's ipmi_sim). Test equipment only.
//
// Environment:
//   IPMISHIM_UNIX=path | IPMISHIM_TCP=host:port   the BMC (neither: a BMC that never answers)
//   IPMISHIM_DEVICE=absent      no device node at the three device paths
//   IPMISHIM_IOPL=refuse        iopl/ioperm fail with EPERM (default: pretend success)
//   IPMISHIM_UID=n              getuid() returns n; nonzero also refuses iopl/ioperm
//   IPMISHIM_FAIL_IOCTL=NAME[,NAME]  SET_GETS_EVENTS, SET_MY_ADDRESS, SEND_COMMAND or
//                               RECEIVE_MSG_TRUNC fails with EIO
//   IPMISHIM_SLEEP_LOG=file     sleeps return at once; each duration (microseconds) is
//                               appended to the file, one per line
//   IPMISHIM_TIMEOUT_MS=n       how long an answer is awaited (default 300)
//
// Like the driver: the device descriptor becomes readable when an answer is queued (it is an
// eventfd counting them, so select and poll work unchanged); Send Message, Get Message and
// Read Event Message Buffer to the system interface are refused with EINVAL; IPMB-addressed
// requests are wrapped in Send Message and their answer collected with Get Message Flags and
// Get Message after the BMC raises attention; a bridged request left unanswered gets 0xC3, a
// system-interface request the BMC leaves unanswered gets 0xFF; RECEIVE_MSG_TRUNC truncates
// to the caller's buffer and fails with EMSGSIZE.
#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/ipmi.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "sim_vm.h"

namespace {

using vm::Bytes;
using Clock = std::chrono::steady_clock;

// Caps both the request data a caller may pass and the answer a system-interface request may
// return; an answer longer than this reaches the caller as completion code 0xC6 alone.
constexpr int MAX_MSG_LENGTH = 272;  // the driver's IPMI_MAX_MSG_LENGTH
constexpr uint8_t NETFN_APP = 0x06;
constexpr uint8_t CMD_CLEAR_MSG_FLAGS = 0x30;
constexpr uint8_t CMD_GET_MSG_FLAGS = 0x31;
constexpr uint8_t CMD_GET_MSG = 0x33;
constexpr uint8_t CMD_SEND_MSG = 0x34;
constexpr uint8_t CMD_READ_EVENT_BUFFER = 0x35;
// Completion codes the shim makes up itself: 0xFF for a silent or malformed system-interface
// answer, 0xC3 when a bridged request gets no answer by the deadline, 0xC6 for an oversized
// answer.
constexpr uint8_t CC_UNSPECIFIED = 0xFF;
constexpr uint8_t CC_TIMEOUT = 0xC3;
constexpr uint8_t CC_TRUNCATED = 0xC6;

template <typename F>
F realFunction(const char* name) {
    // RTLD_NEXT finds the next definition after this library, so an interposed call can still
    // reach the C library's own function.
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The pointer type comes from the global declaration, so the cast matches the library's signature;
// the lookup runs on every use and is not cached.
#define REAL(name) (realFunction<decltype(&::name)>(#name))

// ---- configuration -------------------------------------------------------------------------

struct Config {
    // connect tries the Unix path first and the TCP pair only when it is empty; with both empty
    // every exchange returns nothing.
    std::string unixPath;
    std::string tcpHost;
    std::string tcpPort;
    bool deviceAbsent = false;
    bool refuseIopl = false;
    bool fakeUid = false;
    unsigned uid = 0;
    // Kept wrapped in commas so ioctlFails matches whole names only.
    std::string failIoctl;
    std::string sleepLog;
    // One deadline of this length covers a whole request, including every attention wait and Get
    // Message round of an IPMB request.
    int timeoutMs = 300;
};

// Leaked on purpose, here and below: interposed calls may come after static destructors ran.
const Config& config() {
    // Built once, on first use, by the immediately called lambda; environment changes made after
    // that first call are not seen.
    static const Config& cfg = *new Config([] {
        Config c;
        auto env = [](const char* name) -> std::string {
            const char* value = std::getenv(name);
            return value ? value : "";
        };
        c.unixPath = env("IPMISHIM_UNIX");
        std::string tcp = env("IPMISHIM_TCP");
        if (!tcp.empty()) {
            // The last colon splits host from port, so "::1:623" gives host "::1" and port "623";
            // a value without a colon, such as "9000", is a port on 127.0.0.1.
            size_t colon = tcp.rfind(':');
            c.tcpHost = colon == std::string::npos ? "127.0.0.1" : tcp.substr(0, colon);
            c.tcpPort = colon == std::string::npos ? tcp : tcp.substr(colon + 1);
        }
        c.deviceAbsent = env("IPMISHIM_DEVICE") == "absent";
        c.refuseIopl = env("IPMISHIM_IOPL") == "refuse";
        std::string uid = env("IPMISHIM_UID");
        if (!uid.empty()) {
            c.fakeUid = true;
            // A value strtoul cannot read gives uid 0, and getuid is still faked.
            c.uid = static_cast<unsigned>(std::strtoul(uid.c_str(), nullptr, 10));
            // A nonzero faked uid also refuses iopl and ioperm, as an unprivileged user would be
            // refused.
            if (c.uid != 0) c.refuseIopl = true;
        }
        // An unset variable leaves ",,", which no name matches.
        c.failIoctl = "," + env("IPMISHIM_FAIL_IOCTL") + ",";
        c.sleepLog = env("IPMISHIM_SLEEP_LOG");
        std::string timeout = env("IPMISHIM_TIMEOUT_MS");
        // atoi gives 0 for a non-number; with 0 the deadline has already passed, so only bytes
        // already received can answer.
        if (!timeout.empty()) c.timeoutMs = std::atoi(timeout.c_str());
        return c;
    }());
    return cfg;
}

bool ioctlFails(const char* name) {
    // With failIoctl ",SEND_COMMAND," the name "SEND" is searched as ",SEND," and not found.
    return config().failIoctl.find(std::string(",") + name + ",") != std::string::npos;
}

// ---- the connection to the BMC -------------------------------------------------------------

class Bmc {
   public:
    // One request to the system interface; the answer (netFn/LUN, cmd, cc, data) or nothing
    // by the deadline.
    std::optional<Bytes> exchange(uint8_t netfnLun, uint8_t cmd, const Bytes& data,
                                  Clock::time_point deadline) {
        // The connection is made lazily; when it fails fd_ stays -1 and the next call tries again.
        if (!connect()) return std::nullopt;
        // The 8-bit counter wraps after 255 and pairs an answer with its request.
        uint8_t seq = seq_++;
        // The body sent is sequence, netFn/LUN, command, then the data; vm::encodeMessage frames
        // it for the stream.
        Bytes body{seq, netfnLun, cmd};
        body.insert(body.end(), data.begin(), data.end());
        if (!sendAll(vm::encodeMessage(body))) return std::nullopt;
        vm::Frame frame;
        for (;;) {
            while (takeMessage(frame)) {
                // A late answer to an earlier request, or a damaged one, is dropped.
                if (frame.bytes.size() < 4 || !vm::checksumOk(frame.bytes) || frame.bytes[0] != seq)
                    continue;
                // The returned bytes drop the sequence byte and the trailing checksum, leaving
                // netFn/LUN, command, completion code and data.
                return Bytes(frame.bytes.begin() + 1, frame.bytes.end() - 1);
            }
            // false means the deadline passed or the BMC hung up; otherwise new bytes were fed to
            // the decoder and decoding is tried again.
            if (!receiveMore(deadline)) return std::nullopt;
        }
    }

    // Waits until the BMC raises attention; false at the deadline.
    bool waitAttention(Clock::time_point deadline) {
        if (!connect()) return false;
        vm::Frame frame;
        for (;;) {
            // Data messages are discarded here; only the control frames matter, and takeMessage
            // updates attention_ from them.
            while (takeMessage(frame)) {
                // late answers to earlier requests
            }
            // attention_ stays set across calls until attentionSeen clears it, so attention raised
            // during an earlier exchange is not lost.
            if (attention_) return true;
            if (!receiveMore(deadline)) return false;
        }
    }
    // The flags have been read: wait for the next attention.
    void attentionSeen() { attention_ = false; }

   private:
    bool connect() {
        if (fd_ >= 0) return true;
        const Config& cfg = config();
        if (!cfg.unixPath.empty()) {
            int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            // A path longer than sun_path is truncated by snprintf.
            std::snprintf(addr.sun_path, sizeof(addr.sun_path), "%s", cfg.unixPath.c_str());
            if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
                REAL(close)(fd);
                return false;
            }
            fd_ = fd;
        } else if (!cfg.tcpPort.empty()) {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo* found = nullptr;
            if (getaddrinfo(cfg.tcpHost.c_str(), cfg.tcpPort.c_str(), &hints, &found) != 0)
                return false;
            // Stops at the first address that connects; the others are not tried.
            for (addrinfo* a = found; a != nullptr && fd_ < 0; a = a->ai_next) {
                int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
                if (fd < 0) continue;
                if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0)
                    fd_ = fd;
                else
                    REAL(close)(fd);
            }
            freeaddrinfo(found);
            if (fd_ < 0) return false;
        } else {
            return false;
        }
        return true;
    }

    bool sendAll(const Bytes& bytes) {
        size_t done = 0;
        while (done < bytes.size()) {
            // MSG_NOSIGNAL turns a hung-up peer into an error return rather than a SIGPIPE to the
            // program under test.
            ssize_t sent = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR) continue;
            // Zero bytes or an error drops the connection, so the next call reconnects.
            if (sent <= 0) {
                disconnect();
                return false;
            }
            done += static_cast<size_t>(sent);
        }
        return true;
    }

    // The next message already received; control commands update the attention flag.
    bool takeMessage(vm::Frame& frame) {
        while (decoder_.next(frame)) {
            if (!frame.control) return true;
            if (frame.bytes.empty()) continue;
            // Either attention command raises the flag; CMD_NOATTN lowers it, and control frames
            // are never returned to the caller.
            if (frame.bytes[0] == vm::CMD_ATTN || frame.bytes[0] == vm::CMD_ATTN_IRQ)
                attention_ = true;
            if (frame.bytes[0] == vm::CMD_NOATTN) attention_ = false;
        }
        return false;
    }

    // Waits for more bytes from the BMC; false at the deadline or when it hung up.
    bool receiveMore(Clock::time_point deadline) {
        for (;;) {
            if (fd_ < 0) return false;
            // The remaining time is cut to whole milliseconds, so under 1 ms left counts as
            // expired.
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0) return false;
            pollfd readable = {fd_, POLLIN, 0};
            int ready = REAL(poll)(&readable, 1, static_cast<int>(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return false;
            uint8_t buffer[2048];
            // The real read is called directly, bypassing this library's interposed read.
            ssize_t got = REAL(read)(fd_, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                disconnect();
                return false;
            }
            // Returns after one read even when no whole message has arrived yet; the callers loop
            // and decode again.
            decoder_.feed(buffer, static_cast<size_t>(got));
            return true;
        }
    }

    void disconnect() {
        if (fd_ >= 0) REAL(close)(fd_);
        fd_ = -1;
        // A fresh decoder drops any partial frame left from the closed connection.
        decoder_ = vm::Decoder();
    }

    int fd_ = -1;
    uint8_t seq_ = 0;
    bool attention_ = false;
    vm::Decoder decoder_;
};

Bmc& bmc() {
    // Leaked like the configuration, so interposed calls after static destructors still find it.
    static Bmc& instance = *new Bmc;
    return instance;
}

// ---- the device ----------------------------------------------------------------------------

struct Received {
    ipmi_addr addr{};
    // The size of the concrete address type the request used, copied back to the caller's buffer
    // by receive.
    int addrLen = 0;
    long msgid = 0;
    uint8_t netfn = 0;
    uint8_t cmd = 0;
    Bytes data;  // completion code first
};

struct Device {
    // Requester address and LUN placed in IPMB bodies; SET_MY_ADDRESS and SET_MY_LUN change them.
    unsigned myAddress = 0x20;
    unsigned myLun = 2;
    // Answers awaiting RECEIVE_MSG; the eventfd counter of the descriptor mirrors the length of
    // this queue.
    std::deque<Received> queue;
};

std::map<int, Device>& devices() {
    // Keyed by descriptor; close erases the entry.
    static std::map<int, Device>& open = *new std::map<int, Device>;
    return open;
}

Device* deviceOf(int fd) {
    auto it = devices().find(fd);
    return it == devices().end() ? nullptr : &it->second;
}

// One process-wide sequence for IPMB requests of every device; it keeps 6 bits because it fills
// the upper six bits of the rqSeq/rqLUN byte.
uint8_t ipmbSeq = 0;

bool isDevicePath(const char* path) {
    return path != nullptr &&
           (std::strcmp(path, "/dev/ipmi0") == 0 || std::strcmp(path, "/dev/ipmi/0") == 0 ||
            std::strcmp(path, "/dev/ipmidev/0") == 0);
}

int openDevice(int flags) {
    if (config().deviceAbsent) {
        errno = ENOENT;
        return -1;
    }
    // EFD_SEMAPHORE makes each read take one from the counter, so the descriptor stays readable
    // while answers remain; EFD_NONBLOCK keeps such a read from blocking. Only O_CLOEXEC of the
    // open flags is carried over.
    int fd = eventfd(0, EFD_NONBLOCK | EFD_SEMAPHORE | ((flags & O_CLOEXEC) ? EFD_CLOEXEC : 0));
    // Resets the record in case the descriptor number was used by an earlier device.
    if (fd >= 0) devices()[fd] = Device{};
    return fd;
}

void deliver(int fd, Device& dev, Received msg) {
    dev.queue.push_back(std::move(msg));
    uint64_t one = 1;
    // Adding one to the counter makes the descriptor readable for select and poll.
    ssize_t written = REAL(write)(fd, &one, sizeof(one));
    (void)written;
}

Clock::time_point deadlineFromNow() {
    return Clock::now() + std::chrono::milliseconds(config().timeoutMs);
}

// The received message's header: from the address the request went to, response netFn.
template <typename Address>
Received answerFrom(const Address& addr, const ipmi_msg& msg) {
    Received out;
    std::memcpy(&out.addr, &addr, sizeof(addr));
    out.addrLen = sizeof(addr);
    // Setting bit 0 turns a request netFn into its response netFn, as 0x06 to 0x07.
    out.netfn = static_cast<uint8_t>(msg.netfn | 1);
    out.cmd = msg.cmd;
    return out;
}

// A system-interface request: the BMC's answer, or the driver's own for a silent or broken BMC.
Received systemRequest(const ipmi_system_interface_addr& addr, const ipmi_msg& msg,
                       const Bytes& data) {
    Received out = answerFrom(addr, msg);
    // App netFn 0x06 with LUN 0 gives 0x18.
    uint8_t netfnLun = static_cast<uint8_t>((msg.netfn << 2) | (addr.lun & 3));
    std::optional<Bytes> answer = bmc().exchange(netfnLun, msg.cmd, data, deadlineFromNow());
    if (!answer) {
        out.data = {CC_UNSPECIFIED};
    } else if (answer->size() > MAX_MSG_LENGTH) {
        out.data = {CC_TRUNCATED};
    } else if (answer->size() < 3 || (*answer)[0] != (((netfnLun | 4) & ~3) & 0xFF) ||
               (*answer)[1] != msg.cmd) {
        // Too short or not an answer to this request: the driver makes up an error.
        out.data = {CC_UNSPECIFIED};
    } else {
        // 0x1C shifted right by two gives netFn 0x07.
        out.netfn = (*answer)[0] >> 2;
        // Data starts at the completion code, as RECEIVE_MSG delivers it.
        out.data.assign(answer->begin() + 2, answer->end());
    }
    return out;
}

// An IPMB request: wrapped in Send Message; the answer comes from the receive message queue.
Received ipmbRequest(const Device& dev, const ipmi_ipmb_addr& addr, const ipmi_msg& msg,
                     const Bytes& data) {
    Received out = answerFrom(addr, msg);

    uint8_t channel = static_cast<uint8_t>(addr.channel & 0x0F);
    uint8_t seq = ipmbSeq;
    ipmbSeq = static_cast<uint8_t>((ipmbSeq + 1) & 0x3F);
    // Send Message data: channel, responder address, netFn/LUN and their checksum, then requester
    // address, rqSeq/rqLUN, command, data and a checksum over that second part.
    Bytes send{channel, addr.slave_addr, static_cast<uint8_t>((msg.netfn << 2) | (addr.lun & 3))};
    send.push_back(vm::checksum(send.data() + 1, 2));
    size_t bodyStart = send.size();
    send.push_back(static_cast<uint8_t>(dev.myAddress));
    send.push_back(static_cast<uint8_t>((seq << 2) | (dev.myLun & 3)));
    send.push_back(msg.cmd);
    send.insert(send.end(), data.begin(), data.end());
    send.push_back(vm::checksum(send.data() + bodyStart, send.size() - bodyStart));

    // A single deadline bounds Send Message, the attention waits and every Get Message round.
    Clock::time_point deadline = deadlineFromNow();
    std::optional<Bytes> sent = bmc().exchange(NETFN_APP << 2, CMD_SEND_MSG, send, deadline);
    // Fewer than three bytes carry no completion code.
    if (!sent || sent->size() < 3) {
        out.data = {CC_UNSPECIFIED};
        return out;
    }
    uint8_t cc = (*sent)[2];
    // Busy, lost arbitration, bus error and NAK mean "try later": the driver waits on.
    if (cc != 0 && cc != 0xC0 && cc != 0x81 && cc != 0x82 && cc != 0x83) {
        // Any other nonzero code of Send Message becomes this request's completion code.
        out.data = {cc};
        return out;
    }
    while (bmc().waitAttention(deadline)) {
        // Cleared before the flags are read, so attention raised after the read starts another
        // round.
        bmc().attentionSeen();
        std::optional<Bytes> flags =
            bmc().exchange(NETFN_APP << 2, CMD_GET_MSG_FLAGS, {}, deadline);
        // The flags answer is netFn, command, completion code, flags; bit 0 of the flags is
        // "receive message available", and without it the loop waits for the next attention.
        if (!flags || flags->size() < 4 || (*flags)[2] != 0 || !((*flags)[3] & 0x01)) continue;
        // Empty the queue as the driver does; keep the answer that belongs to this request.
        std::optional<Received> found;
        for (;;) {
            std::optional<Bytes> got = bmc().exchange(NETFN_APP << 2, CMD_GET_MSG, {}, deadline);
            // Draining stops at the first failed or nonzero-code Get Message, which is how an
            // empty queue shows.
            if (!got || got->size() < 3 || (*got)[2] != 0) break;
            const Bytes& m = *got;  // netFn, cmd, cc, channel, netFn/rqLUN, chk, rsSA, rqSeq/rsLUN,
                                    // cmd, cc..., chk
            if (m.size() < 11 || found) continue;
            // m[4] holds the response netFn: 0x1C shifted by two is 0x07, and clearing bit 0 gives
            // 0x06 to compare with the request.
            if ((m[3] & 0x0F) != channel || (m[7] >> 2) != seq || m[8] != msg.cmd ||
                ((m[4] >> 2) & ~1) != msg.netfn || m[6] != addr.slave_addr ||
                (m[7] & 3) != (addr.lun & 3))
                continue;
            Received answer = out;
            answer.netfn = m[4] >> 2;
            // Data runs from the completion code at m[9] to just before the trailing checksum.
            answer.data.assign(m.begin() + 9, m.end() - 1);
            found = answer;
        }
        if (found) return *found;
    }
    // No matching answer by the deadline.
    out.data = {CC_TIMEOUT};
    return out;
}

int sendCommand(int fd, Device& dev, ipmi_req* req) {
    // The injected failure comes before any argument check.
    if (ioctlFails("SEND_COMMAND")) {
        errno = EIO;
        return -1;
    }
    // The address must hold at least addr_type and at most a whole ipmi_addr.
    if (req == nullptr || req->addr == nullptr || req->addr_len < static_cast<int>(sizeof(int)) ||
        req->addr_len > static_cast<int>(sizeof(ipmi_addr))) {
        errno = EINVAL;
        return -1;
    }
    if (req->msg.data_len > MAX_MSG_LENGTH) {
        errno = EMSGSIZE;
        return -1;
    }
    ipmi_addr addr{};
    // Only addr_len bytes are copied into the zeroed union; the type checks below require enough
    // of them.
    std::memcpy(&addr, req->addr, req->addr_len);
    Bytes data;
    if (req->msg.data_len > 0) {
        if (req->msg.data == nullptr) {
            errno = EFAULT;
            return -1;
        }
        data.assign(req->msg.data, req->msg.data + req->msg.data_len);
    }

    Received answer;
    if (addr.addr_type == IPMI_SYSTEM_INTERFACE_ADDR_TYPE) {
        ipmi_system_interface_addr si{};
        if (req->addr_len < static_cast<int>(sizeof(si))) {
            errno = EINVAL;
            return -1;
        }
        std::memcpy(&si, &addr, sizeof(si));
        // Only the BMC channel and LUNs 0 to 3 are accepted.
        if (si.channel != IPMI_BMC_CHANNEL || si.lun > 3) {
            errno = EINVAL;
            return -1;
        }
        // The driver runs the message queue itself and keeps these to itself.
        if (req->msg.netfn == NETFN_APP &&
            (req->msg.cmd == CMD_SEND_MSG || req->msg.cmd == CMD_GET_MSG ||
             req->msg.cmd == CMD_READ_EVENT_BUFFER)) {
            errno = EINVAL;
            return -1;
        }
        // The two extra bytes are netFn and command.
        if (data.size() + 2 > MAX_MSG_LENGTH) {
            errno = EMSGSIZE;
            return -1;
        }
        answer = systemRequest(si, req->msg, data);
    } else if (addr.addr_type == IPMI_IPMB_ADDR_TYPE) {
        ipmi_ipmb_addr ipmb{};
        if (req->addr_len < static_cast<int>(sizeof(ipmb))) {
            errno = EINVAL;
            return -1;
        }
        std::memcpy(&ipmb, &addr, sizeof(ipmb));
        if (ipmb.channel < 0 || ipmb.channel >= 16 || ipmb.lun > 3) {
            errno = EINVAL;
            return -1;
        }
        // Ten bytes are counted for the Send Message wrapping.
        if (data.size() + 10 > MAX_MSG_LENGTH) {
            errno = EMSGSIZE;
            return -1;
        }
        answer = ipmbRequest(dev, ipmb, req->msg, data);
    } else {
        errno = EINVAL;
        return -1;
    }
    answer.msgid = req->msgid;
    // The answer is queued even when it carries an error completion code; the ioctl itself
    // succeeds.
    deliver(fd, dev, std::move(answer));
    return 0;
}

int receive(int fd, Device& dev, ipmi_recv* rsp, bool trunc) {
    // Only the truncating form can be made to fail.
    if (trunc && ioctlFails("RECEIVE_MSG_TRUNC")) {
        errno = EIO;
        return -1;
    }
    if (rsp == nullptr) {
        errno = EFAULT;
        return -1;
    }
    // Nothing queued reads as EAGAIN, as on a non-blocking device.
    if (dev.queue.empty()) {
        errno = EAGAIN;
        return -1;
    }
    Received& msg = dev.queue.front();
    // On this error the message stays queued for a retry with a larger address buffer.
    if (rsp->addr_len < static_cast<unsigned>(msg.addrLen) || rsp->addr == nullptr) {
        errno = EINVAL;
        return -1;
    }
    std::memcpy(rsp->addr, &msg.addr, msg.addrLen);
    rsp->addr_len = msg.addrLen;
    rsp->recv_type = IPMI_RESPONSE_RECV_TYPE;
    rsp->msgid = msg.msgid;
    rsp->msg.netfn = msg.netfn;
    rsp->msg.cmd = msg.cmd;
    int result = 0;
    size_t length = msg.data.size();
    if (length > 0) {
        // A 20-byte answer into a 16-byte buffer: the plain form fails with EMSGSIZE and keeps the
        // message; the truncating form copies 16 bytes, consumes it and returns -1.
        if (rsp->msg.data_len < length) {
            if (!trunc) {
                errno = EMSGSIZE;
                return -1;
            }
            length = rsp->msg.data_len;
            result = -1;
        }
        if (length > 0) std::memcpy(rsp->msg.data, msg.data.data(), length);
    }
    rsp->msg.data_len = static_cast<unsigned short>(length);
    dev.queue.pop_front();
    uint64_t count = 0;
    // Takes one from the eventfd counter for the answer just removed.
    ssize_t got = REAL(read)(fd, &count, sizeof(count));
    (void)got;
    // errno is set after the read so the read cannot overwrite it.
    if (result < 0) errno = EMSGSIZE;
    return result;
}

int deviceIoctl(int fd, Device& dev, unsigned long request, void* arg) {
    switch (request) {
        case IPMICTL_SET_GETS_EVENTS_CMD:
            // An injected failure breaks out of the switch to the EIO return below.
            if (ioctlFails("SET_GETS_EVENTS")) break;
            return 0;
        case IPMICTL_SET_MY_ADDRESS_CMD:
            if (ioctlFails("SET_MY_ADDRESS")) break;
            // Only the low 8 bits are kept as the address.
            dev.myAddress = *static_cast<unsigned*>(arg) & 0xFF;
            return 0;
        case IPMICTL_GET_MY_ADDRESS_CMD:
            *static_cast<unsigned*>(arg) = dev.myAddress;
            return 0;
        case IPMICTL_SET_MY_LUN_CMD:
            dev.myLun = *static_cast<unsigned*>(arg) & 3;
            return 0;
        case IPMICTL_GET_MY_LUN_CMD:
            *static_cast<unsigned*>(arg) = dev.myLun;
            return 0;
        case IPMICTL_SEND_COMMAND:
            return sendCommand(fd, dev, static_cast<ipmi_req*>(arg));
        case IPMICTL_SEND_COMMAND_SETTIME:
            // Only the embedded request is used; the retry and time-out fields have no effect.
            return sendCommand(fd, dev, &static_cast<ipmi_req_settime*>(arg)->req);
        case IPMICTL_RECEIVE_MSG_TRUNC:
            return receive(fd, dev, static_cast<ipmi_recv*>(arg), true);
        case IPMICTL_RECEIVE_MSG:
            return receive(fd, dev, static_cast<ipmi_recv*>(arg), false);
        // Accepted without effect; no commands are ever delivered to the caller.
        case IPMICTL_REGISTER_FOR_CMD:
        case IPMICTL_UNREGISTER_FOR_CMD:
            return 0;
        default:
            // Requests the device does not know fail with ENOTTY.
            errno = ENOTTY;
            return -1;
    }
    errno = EIO;
    return -1;
}

// ---- sleeps --------------------------------------------------------------------------------

bool logSleep(unsigned long long microseconds) {
    const std::string& path = config().sleepLog;
    // Without a log path the caller runs the real sleep.
    if (path.empty()) return false;
    // The file is opened and appended for every sleep.
    int fd = REAL(open)(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        char line[32];
        int length = std::snprintf(line, sizeof(line), "%llu\n", microseconds);
        ssize_t written = REAL(write)(fd, line, static_cast<size_t>(length));
        (void)written;
        REAL(close)(fd);
    }
    // Returns true even when the file could not be opened, so the sleep is still skipped.
    return true;
}

unsigned long long microsecondsOf(const timespec* t) {
    // A null or negative duration logs 0.
    if (t == nullptr || t->tv_sec < 0 || t->tv_nsec < 0) return 0;
    // Nanoseconds are cut to whole microseconds: 1 s and 500000999 ns give 1500000.
    return static_cast<unsigned long long>(t->tv_sec) * 1000000ULL +
           static_cast<unsigned long long>(t->tv_nsec) / 1000ULL;
}

int openWithMode(const char* path, int flags, va_list args, int (*real)(const char*, int, ...)) {
    if (isDevicePath(path)) return openDevice(flags);
    mode_t mode = 0;
    // The mode argument exists only with O_CREAT or O_TMPFILE, so it is fetched only then.
    if (flags & (O_CREAT | O_TMPFILE)) mode = static_cast<mode_t>(va_arg(args, int));
    return real(path, flags, mode);
}

}  // namespace

// ---- interposed entry points ---------------------------------------------------------------

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    // The variadic arguments go on as a va_list; openWithMode reads the mode from it.
    int fd = openWithMode(path, flags, args, REAL(open));
    va_end(args);
    return fd;
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    int fd = openWithMode(path, flags, args, REAL(open64));
    va_end(args);
    return fd;
}

// The fortified open takes no mode; device paths are caught here as well.
int __open_2(const char* path, int flags) {
    if (isDevicePath(path)) return openDevice(flags);
    return realFunction<int (*)(const char*, int)>("__open_2")(path, flags);
}

int __open64_2(const char* path, int flags) {
    if (isDevicePath(path)) return openDevice(flags);
    return realFunction<int (*)(const char*, int)>("__open64_2")(path, flags);
}

int openat(int dirfd, const char* path, int flags, ...) {
    // The device paths are absolute, so dirfd does not matter for them.
    if (isDevicePath(path)) return openDevice(flags);
    va_list args;
    va_start(args, flags);
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) mode = static_cast<mode_t>(va_arg(args, int));
    va_end(args);
    return REAL(openat)(dirfd, path, flags, mode);
}

int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    // Every request is taken to have one pointer argument, which is what the IPMI requests pass.
    void* arg = va_arg(args, void*);
    va_end(args);
    // Descriptors that are not devices go to the real ioctl unchanged.
    if (Device* dev = deviceOf(fd)) return deviceIoctl(fd, *dev, request, arg);
    return REAL(ioctl)(fd, request, arg);
}

ssize_t read(int fd, void* buffer, size_t count) {
    // The IPMI device has no read operation.
    if (deviceOf(fd) != nullptr) {
        errno = EINVAL;
        return -1;
    }
    return REAL(read)(fd, buffer, count);
}

int close(int fd) {
    // Erasing a descriptor that is not a device changes nothing; the real close then frees the
    // eventfd or file.
    devices().erase(fd);
    return REAL(close)(fd);
}

uid_t getuid(void) {
    // The faked uid replaces the real one for every call.
    if (config().fakeUid) return config().uid;
    return REAL(getuid)();
}

int iopl(int level) {
    if (config().refuseIopl) {
        errno = EPERM;
        return -1;
    }
    (void)level;
    // Success changes no privilege; nothing here grants port access.
    return 0;
}

int ioperm(unsigned long from, unsigned long num, int turnOn) {
    if (config().refuseIopl) {
        errno = EPERM;
        return -1;
    }
    (void)from;
    (void)num;
    (void)turnOn;
    return 0;
}

unsigned int sleep(unsigned int seconds) {
    // Zero seconds remaining is reported when the sleep is only logged.
    if (logSleep(static_cast<unsigned long long>(seconds) * 1000000ULL)) return 0;
    return REAL(sleep)(seconds);
}

// With a log path the duration is logged and the call returns at once.
int usleep(useconds_t microseconds) {
    if (logSleep(microseconds)) return 0;
    return REAL(usleep)(microseconds);
}

int nanosleep(const struct timespec* duration, struct timespec* remaining) {
    if (logSleep(microsecondsOf(duration))) {
        // remaining is zeroed as if the whole sleep had run.
        if (remaining != nullptr) *remaining = timespec{0, 0};
        return 0;
    }
    return REAL(nanosleep)(duration, remaining);
}

int clock_nanosleep(clockid_t clock, int flags, const struct timespec* duration,
                    struct timespec* remaining) {
    if (!config().sleepLog.empty()) {
        unsigned long long us = microsecondsOf(duration);
        // For an absolute target the logged time is what remains from now: target 10.0 s with the
        // clock at 9.75 s logs 250000; a past target logs 0.
        if (flags & TIMER_ABSTIME) {
            timespec current{};
            clock_gettime(clock, &current);
            unsigned long long nowUs = microsecondsOf(&current);
            us = us > nowUs ? us - nowUs : 0;
        }
        logSleep(us);
        // remaining is written only for relative sleeps.
        if (remaining != nullptr && !(flags & TIMER_ABSTIME)) *remaining = timespec{0, 0};
        return 0;
    }
    return REAL(clock_nanosleep)(clock, flags, duration, remaining);
}

}  // extern "C"
