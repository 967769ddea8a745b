// The request runner: the one road by which a request reaches the BMC.
#pragma once

#include "tolvan_types.h"

// Frame bounds of the system interface: two header bytes and at most 126 data bytes out,
// netFn/LUN, command, completion code and at most 125 data bytes back.
constexpr int IPMI_FRAME_MAX = 128;
constexpr int IPMI_REQUEST_DATA_MAX = IPMI_FRAME_MAX - 2;
constexpr int IPMI_RESPONSE_DATA_MAX = IPMI_FRAME_MAX - 3;

// Completion codes the runner itself may answer without reaching the BMC.
constexpr BYTE CC_REQUEST_DATA_LENGTH_INVALID = 0xC7;
constexpr BYTE CC_UNSPECIFIED_ERROR = 0xFF;

extern int initKCS;
extern int resp_data_len;
extern BYTE open_ipmi_drv;
extern BYTE ipmb_target_addr;
extern int waitBMCWakeupFlag;
extern int err;

// respBuf must hold IPMI_RESPONSE_DATA_MAX bytes.
BYTE runIpmiCmd(BYTE ipmbAddr, BYTE netFn, BYTE cmd, BYTE* data, int dataLength, BYTE* respBuf,
                DWORD* respLength);
int initIPMIInterface();

// Carries one request frame over the device driver; 0 on success, -1 when it cannot.
// ResponseBuf must hold IPMI_FRAME_MAX bytes; longer answers are truncated to it.
int ipmiCmd(unsigned char* RequestCmd, unsigned char* ResponseBuf, int kcs_ReqLength,
            int* kcs_CurLength);
struct ipmi_intf;
int ipmi_send(struct ipmi_intf* intf);

void printFailedToOpenMessage(const char* str);
