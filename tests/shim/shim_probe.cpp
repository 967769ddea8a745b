// Sends one request through the IPMI character device the way a driver client does and prints
// what comes back, so the shim's driver behaviour (bridging, refusals, truncation) can be
// checked without tolvan.
//   shim_probe si NETFN CMD [DATA...]
//   shim_probe ipmb CHANNEL SLAVE NETFN CMD [DATA...]
// Options before the mode: --buf N (receive buffer size), --lun N.
#include <fcntl.h>
#include <linux/ipmi.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Parses base 16 and keeps only the low byte, so 1FF gives FF. Text that does not parse gives 0.
unsigned char hexArg(const char* text) {
    return static_cast<unsigned char>(std::strtoul(text, nullptr, 16));
}

// Names the errno values the probe expects to report; any other value prints as "other".
const char* errnoName(int e) {
    switch (e) {
        case EINVAL:
            return "EINVAL";
        case EMSGSIZE:
            return "EMSGSIZE";
        case EAGAIN:
            return "EAGAIN";
        case EIO:
            return "EIO";
        default:
            return "other";
    }
}

}  // namespace

int main(int argc, char** argv) {
    int arg = 1;
    size_t bufferSize = 1024;
    unsigned char lun = 0;
    // Options are read as flag-value pairs while a value still follows, up to the first argument
    // not starting with "--". An unknown flag is skipped together with its value.
    while (arg + 1 < argc && std::strncmp(argv[arg], "--", 2) == 0) {
        if (std::strcmp(argv[arg], "--buf") == 0)
            bufferSize = std::strtoul(argv[arg + 1], nullptr, 10);
        if (std::strcmp(argv[arg], "--lun") == 0) lun = hexArg(argv[arg + 1]);
        arg += 2;
    }
    // Exit code 2 means bad arguments, 1 means the device, setup or reply failed, and 0 means a
    // send or receive outcome was printed, including a refusal.
    if (arg >= argc) return 2;
    std::string mode = argv[arg++];
    ipmi_system_interface_addr si{};
    ipmi_ipmb_addr ipmb{};
    ipmi_req req{};
    // si mode needs NETFN and CMD after the mode word.
    if (mode == "si" && arg + 2 <= argc) {
        si.addr_type = IPMI_SYSTEM_INTERFACE_ADDR_TYPE;
        si.channel = IPMI_BMC_CHANNEL;
        si.lun = lun;
        req.addr = reinterpret_cast<unsigned char*>(&si);
        req.addr_len = sizeof(si);
    } else if (mode == "ipmb" && arg + 4 <= argc) {
        ipmb.addr_type = IPMI_IPMB_ADDR_TYPE;
        ipmb.channel = static_cast<short>(std::strtol(argv[arg++], nullptr, 16));
        ipmb.slave_addr = hexArg(argv[arg++]);
        ipmb.lun = lun;
        req.addr = reinterpret_cast<unsigned char*>(&ipmb);
        req.addr_len = sizeof(ipmb);
    } else {
        return 2;
    }
    req.msg.netfn = hexArg(argv[arg++]);
    req.msg.cmd = hexArg(argv[arg++]);
    std::vector<unsigned char> data;
    for (; arg < argc; ++arg) data.push_back(hexArg(argv[arg]));
    req.msg.data = data.data();
    req.msg.data_len = static_cast<unsigned short>(data.size());
    // The response's msgid is printed, so a mismatch with this fixed value is visible.
    req.msgid = 7;

    int fd = open("/dev/ipmi0", O_RDWR);
    if (fd < 0) {
        std::printf("open: %s\n", errnoName(errno));
        return 1;
    }
    int events = 0;
    // Event delivery is switched off, so only the reply to this request is queued; the own address
    // is set to 0x20.
    unsigned int myAddress = 0x20;
    if (ioctl(fd, IPMICTL_SET_GETS_EVENTS_CMD, &events) < 0 ||
        ioctl(fd, IPMICTL_SET_MY_ADDRESS_CMD, &myAddress) < 0) {
        std::printf("setup: %s\n", errnoName(errno));
        return 1;
    }
    if (ioctl(fd, IPMICTL_SEND_COMMAND, &req) < 0) {
        std::printf("send: %s\n", errnoName(errno));
        // A refused send is one of the outcomes under test, so the exit code is 0.
        return 0;
    }
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(fd, &readable);
    struct timeval limit = {5, 0};
    // Waits at most five seconds for a reply.
    if (select(fd + 1, &readable, nullptr, nullptr, &limit) != 1) {
        std::printf("select: nothing to receive\n");
        return 1;
    }
    unsigned char address[IPMI_MAX_ADDR_SIZE + 8] = {};
    // One guard byte past bufferSize is filled with 0xEE; if it changes, the driver wrote beyond
    // data_len.
    std::vector<unsigned char> buffer(bufferSize + 1, 0xEE);
    ipmi_recv recv{};
    recv.addr = address;
    recv.addr_len = sizeof(address);
    recv.msg.data = buffer.data();
    recv.msg.data_len = static_cast<unsigned short>(bufferSize);
    // With the truncating receive, a reply longer than the buffer fails with EMSGSIZE but still
    // delivers the truncated message, so that case goes on to print it.
    int result = ioctl(fd, IPMICTL_RECEIVE_MSG_TRUNC, &recv);
    std::printf("recv: %s\n", result == 0 ? "ok" : errnoName(errno));
    if (result < 0 && errno != EMSGSIZE) return 0;
    std::printf("type %d msgid %ld netfn %02X cmd %02X\n", recv.recv_type, recv.msgid,
                recv.msg.netfn, recv.msg.cmd);
    // addr_type comes first in every IPMI address layout, so reading it through the IPMB layout
    // tells which layout was returned.
    ipmi_ipmb_addr from;
    std::memcpy(&from, address, sizeof(from));
    if (from.addr_type == IPMI_IPMB_ADDR_TYPE)
        std::printf("from ipmb channel %d slave %02X lun %d\n", from.channel, from.slave_addr,
                    from.lun);
    else
        std::printf("from type %02X channel %d\n", from.addr_type, from.channel);
    std::printf("data:");
    for (unsigned i = 0; i < recv.msg.data_len; ++i) std::printf(" %02X", buffer[i]);
    std::printf("\n");
    if (buffer[bufferSize] != 0xEE) std::printf("overrun\n");
    // Nothing else may be waiting.
    if (ioctl(fd, IPMICTL_RECEIVE_MSG_TRUNC, &recv) == 0 || errno != EAGAIN)
        std::printf("extra message\n");
    close(fd);
    return 0;
}
