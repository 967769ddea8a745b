// The request runner: frames a request, starts the interface once, hands the frame to the
// transport and separates the completion code and data from the answer.
#include "cvnipmi.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "kcs2_linux.h"
#include "kcs_linux.h"
#include "platform.h"

int initKCS = -1;
int resp_data_len = 0;
BYTE open_ipmi_drv = 0;
BYTE ipmb_target_addr = 0;
int waitBMCWakeupFlag = 0;
int err = 0;

namespace {

// The frame handed from ipmiCmd to ipmi_send, and the answer ipmi_send builds.
unsigned char requestCmd[IPMI_FRAME_MAX];
int reqLength = 0;
std::vector<unsigned char> responseFrame;

}  // namespace

int initIPMIInterface() {
    if (initKCS != -1) return initKCS;
    err = platform::raiseIoPrivilege();
    if (err != 0) return 6;
    ioPortsGranted = TRUE;
    unsigned char ipmiVersion = 0;
    err = init_ipmi(&ipmiVersion);
    if (err == 0) initKCS = 0;
    return err;
}

BYTE runIpmiCmd(BYTE /*ipmbAddr*/, BYTE netFn, BYTE cmd, BYTE* data, int dataLength,
                BYTE* respBuf, DWORD* respLength) {
    *respLength = 0;
    // A request that does not fit the system-interface frame is never sent.
    if (dataLength < 0 || dataLength > IPMI_REQUEST_DATA_MAX) return CC_REQUEST_DATA_LENGTH_INVALID;

    initIPMIInterface();

    unsigned char request[IPMI_FRAME_MAX];
    unsigned char response[IPMI_FRAME_MAX];
    std::memset(response, 0, sizeof(response));
    request[0] = static_cast<unsigned char>(netFn << 2);
    request[1] = cmd;
    if (dataLength > 0) std::memcpy(request + 2, data, dataLength);
    kcs_Interface(request, response, dataLength + 2, 0);

    // A frame too short to hold a completion code is a garbled answer.
    if (resp_data_len < 3) return CC_UNSPECIFIED_ERROR;
    int dataCount = (resp_data_len > IPMI_FRAME_MAX ? IPMI_FRAME_MAX : resp_data_len) - 3;
    std::memcpy(respBuf, response + 3, dataCount);
    *respLength = dataCount;
    return response[2];
}

int ipmiCmd(unsigned char* RequestCmd, unsigned char* ResponseBuf, int kcs_ReqLength,
            int* kcs_CurLength) {
    if (kcs_ReqLength < 2 || kcs_ReqLength > IPMI_FRAME_MAX) return -1;
    std::memcpy(requestCmd, RequestCmd, kcs_ReqLength);
    reqLength = kcs_ReqLength;
    if (ipmi_send(&ipmi_open_intf) != 0) return -1;

    // Answers longer than the frame are truncated to it.
    int length = static_cast<int>(responseFrame.size());
    if (length > IPMI_FRAME_MAX) length = IPMI_FRAME_MAX;
    std::memcpy(ResponseBuf, responseFrame.data(), length);
    *kcs_CurLength = length;
    responseFrame.clear();
    open_ipmi_drv = 1;
    return 0;
}

int ipmi_send(struct ipmi_intf* intf) {
    struct ipmi_rq req;
    std::memset(&req, 0, sizeof(req));
    req.msg.netfn = requestCmd[0] >> 2;
    req.msg.lun = 0;
    req.msg.cmd = requestCmd[1];
    if (reqLength > 2) {
        req.msg.data = requestCmd + 2;
        req.msg.data_len = static_cast<uint16_t>(reqLength - 2);
    }
    struct ipmi_rs* rsp = intf->sendrecv(intf, &req);
    if (rsp == nullptr) return -1;

    int dataLength = rsp->data_len;
    if (dataLength < 0) dataLength = 0;
    if (dataLength > static_cast<int>(sizeof(rsp->data))) dataLength = sizeof(rsp->data);
    responseFrame.assign(dataLength + 3, 0);
    responseFrame[0] = rsp->msg.netfn;
    responseFrame[1] = rsp->msg.cmd;
    responseFrame[2] = rsp->ccode;
    std::memcpy(responseFrame.data() + 3, rsp->data, dataLength);
    return 0;
}

void printFailedToOpenMessage(const char* str) { std::fprintf(stderr, "Failed to open %s.\n", str); }
