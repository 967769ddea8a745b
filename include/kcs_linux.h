// KCS port transport and BMC detection.
#pragma once

#include "tolvan_types.h"

// KCS status register bits and states.
constexpr unsigned char KCS_OBF = 0x01;
constexpr unsigned char KCS_IBF = 0x02;
constexpr unsigned char KCS_STATE_MASK = 0xC0;
constexpr unsigned char KCS_IDLE_STATE = 0x00;
constexpr unsigned char KCS_READ_STATE = 0x40;
constexpr unsigned char KCS_WRITE_STATE = 0x80;

// Control codes.
constexpr unsigned char KCS_WRITE_START = 0x61;
constexpr unsigned char KCS_WRITE_END = 0x62;
constexpr unsigned char KCS_READ = 0x68;
constexpr unsigned char KCS_GET_STATUS_ABORT = 0x60;

extern unsigned int KCS_DATA;
extern unsigned int KCS_STATUS;
extern BOOL isRootPermission;
extern volatile int isTimeout;
// 1 when the I/O privilege for the ports was granted; without it the ports are never touched.
extern BOOL ioPortsGranted;

int kcs_Interface(unsigned char* RequestCmd, unsigned char* ResponseBuf, int kcs_ReqLength,
                  int kcs_CurLength);
int init_ipmi(unsigned char* ipmi_ver);

// Ends the process after a transport failure: status 21, with the KCS error line unless the
// program is waiting for a restarting BMC.
[[noreturn]] void kcs_errorExit();
