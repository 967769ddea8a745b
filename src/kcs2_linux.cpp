// Device-driver transport over the kernel's IPMI character device.
#include "kcs2_linux.h"

#include <linux/ipmi.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cvnipmi.h"
#include "platform.h"

// Positional initializer: the values must follow the ipmi_intf field order, and the three
// functions below are plugged in here.
struct ipmi_intf ipmi_open_intf = {
    "open", "Linux OpenIPMI Interface", 0, 0, 0, 0x20, 0x20, 0, 0,
    ipmi_openipmi_open, ipmi_openipmi_close, ipmi_openipmi_send_cmd,
};

namespace {

constexpr unsigned char PICMG_GET_PROPERTIES = 0x00;
constexpr unsigned char PICMG_GET_ADDRESS_INFO = 0x01;
constexpr unsigned char PICMG_IDENTIFIER = 0x00;

// messageId grows by one per send and tags each request.
int messageId = 0;
// Every send fills this one static response and returns a pointer to it, so a result is valid only
// until the next send.
struct ipmi_rs response;

// A PICMG shelf assigns the controller its IPMB address; ask for it as the driver opens.
void adoptPicmgAddress(struct ipmi_intf* intf) {
    BYTE picmgId = PICMG_IDENTIFIER;
    struct ipmi_rq req;
    std::memset(&req, 0, sizeof(req));
    req.msg.netfn = NETFN_GROUP_EXTENSION;
    req.msg.cmd = PICMG_GET_PROPERTIES;
    req.msg.data = &picmgId;
    req.msg.data_len = 1;
    struct ipmi_rs* rsp = intf->sendrecv(intf, &req);
    // Continues only for a PICMG answer whose second byte, with bits 4 and 5 masked off, equals
    // 0x02; any other answer or a failed send leaves the addresses unchanged.
    if (rsp == nullptr || rsp->ccode != 0 || rsp->data_len < 2 || rsp->data[0] != PICMG_IDENTIFIER ||
        (rsp->data[1] & 0xCF) != 0x02)
        return;
    // Reuses req, data byte included, with only the command changed.
    req.msg.cmd = PICMG_GET_ADDRESS_INFO;
    rsp = intf->sendrecv(intf, &req);
    if (rsp == nullptr || rsp->ccode != 0 || rsp->data_len < 3) return;
    // The third data byte becomes both the own address and the target address.
    intf->my_addr = rsp->data[2];
    intf->target_addr = rsp->data[2];
}

}  // namespace

int ipmi_openipmi_open(struct ipmi_intf* intf) {
    // Tried in order; the first path that opens wins, and if none opens the function returns -1
    // with fd at -1.
    static const char* const pathFormats[] = {"/dev/ipmi%d", "/dev/ipmi/%d", "/dev/ipmidev/%d"};
    intf->fd = -1;
    for (const char* format : pathFormats) {
        char path[16];
        std::snprintf(path, sizeof(path), format, intf->devnum);
        intf->fd = platform::openDevice(path);
        if (intf->fd >= 0) break;
    }
    if (intf->fd < 0) return -1;

    int receiveEvents = 0;
    // Value 0 turns event delivery off, so receives return only responses.
    if (platform::deviceIoctl(intf->fd, IPMICTL_SET_GETS_EVENTS_CMD, &receiveEvents) < 0) return -1;
    // A zero own address skips the address ioctl and the PICMG query.
    if (intf->my_addr == 0) {
        intf->opened = 1;
        return intf->fd;
    }
    unsigned int myAddress = intf->my_addr;
    if (platform::deviceIoctl(intf->fd, IPMICTL_SET_MY_ADDRESS_CMD, &myAddress) < 0) return -1;
    intf->opened = 1;
    // Only the default address 0x20 triggers the PICMG query.
    if (intf->my_addr == 0x20) adoptPicmgAddress(intf);
    return intf->fd;
}

struct ipmi_rs* ipmi_openipmi_send_cmd(struct ipmi_intf* intf, struct ipmi_rq* req) {
    if (req == nullptr) return nullptr;
    // Opens lazily on the first send; a failed open returns null.
    if (intf->opened == 0 && intf->open != nullptr && intf->open(intf) < 0) return nullptr;

    // Overwritten from ipmb_target_addr on every send, so an address adopted at open does not
    // persist here.
    intf->target_addr = ipmb_target_addr;

    struct ipmi_system_interface_addr bmcAddress;
    struct ipmi_ipmb_addr ipmbAddress;
    std::memset(&bmcAddress, 0, sizeof(bmcAddress));
    std::memset(&ipmbAddress, 0, sizeof(ipmbAddress));
    struct ipmi_req request;
    std::memset(&request, 0, sizeof(request));
    // A nonzero target other than the own address is bridged over IPMB on the low four bits of
    // target_channel; otherwise the request goes to the BMC's system interface.
    if (intf->target_addr != 0 && intf->target_addr != intf->my_addr) {
        ipmbAddress.addr_type = IPMI_IPMB_ADDR_TYPE;
        ipmbAddress.channel = intf->target_channel & 0x0F;
        ipmbAddress.slave_addr = static_cast<unsigned char>(intf->target_addr);
        ipmbAddress.lun = req->msg.lun;
        request.addr = reinterpret_cast<unsigned char*>(&ipmbAddress);
        request.addr_len = sizeof(ipmbAddress);
    } else {
        bmcAddress.addr_type = IPMI_SYSTEM_INTERFACE_ADDR_TYPE;
        bmcAddress.channel = IPMI_BMC_CHANNEL;
        bmcAddress.lun = req->msg.lun;
        request.addr = reinterpret_cast<unsigned char*>(&bmcAddress);
        request.addr_len = sizeof(bmcAddress);
    }
    request.msgid = messageId++;
    request.msg.netfn = req->msg.netfn;
    request.msg.cmd = req->msg.cmd;
    request.msg.data = req->msg.data;
    request.msg.data_len = req->msg.data_len;

    if (platform::deviceIoctl(intf->fd, IPMICTL_SEND_COMMAND, &request) < 0) return nullptr;
    // With noanswer set, the request is sent but no reply is read, and null is returned as for a
    // failure.
    if (intf->noanswer) return nullptr;
    if (platform::waitReadable(intf->fd) <= 0) return nullptr;

    unsigned char receiveAddress[IPMI_MAX_ADDR_SIZE];
    struct ipmi_recv received;
    std::memset(&received, 0, sizeof(received));
    std::memset(&response, 0, sizeof(response));
    received.addr = receiveAddress;
    received.addr_len = sizeof(receiveAddress);
    received.msg.data = response.data;
    received.msg.data_len = sizeof(response.data);
    // The truncating receive fills at most sizeof(response.data) bytes and reports EMSGSIZE for a
    // longer message, which is still used.
    if (platform::deviceIoctl(intf->fd, IPMICTL_RECEIVE_MSG_TRUNC, &received) < 0 &&
        errno != EMSGSIZE)
        return nullptr;

    // The driver always delivers at least the completion code; a message without one is
    // reported as an unspecified error rather than read from an empty buffer.
    int received_len = received.msg.data_len;
    if (received_len > static_cast<int>(sizeof(response.data)))
        received_len = sizeof(response.data);
    if (received_len < 1) {
        response.ccode = CC_UNSPECIFIED_ERROR;
        response.data_len = 0;
        return &response;
    }
    // data[0] from the driver is the completion code: {0x00, 0x51, 0x02} gives ccode 0 and data
    // {0x51, 0x02}. On a nonzero code the data is not shifted, so data[0] still holds the code.
    response.ccode = response.data[0];
    response.data_len = received_len - 1;
    if (response.ccode == 0 && response.data_len >= 1)
        std::memmove(response.data, response.data + 1, response.data_len);
    return &response;
}

void ipmi_openipmi_close(struct ipmi_intf* intf) {
    // Clearing opened makes the next send open the device again.
    if (intf->fd >= 0) platform::closeDevice(intf->fd);
    intf->fd = -1;
    intf->opened = 0;
}
