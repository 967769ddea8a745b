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
// A status register reading all ones has no interface behind it.
constexpr unsigned char KCS_NO_INTERFACE = 0xFF;

// Control codes.
constexpr unsigned char KCS_WRITE_START = 0x61;
constexpr unsigned char KCS_WRITE_END = 0x62;
constexpr unsigned char KCS_READ = 0x68;
constexpr unsigned char KCS_GET_STATUS_ABORT = 0x60;

// Bytes one answer may carry before the BMC counts as runaway. Bytes past the 128-byte frame
// are acknowledged and dropped, as the device path truncates long answers too.
constexpr int KCS_READ_LIMIT = 1024;

extern unsigned int KCS_DATA;
extern unsigned int KCS_STATUS;
extern BOOL isRootPermission;
extern volatile int isTimeout;
// 1 when the I/O privilege for the ports was granted; without it the ports are never touched.
extern BOOL ioPortsGranted;

int kcs_Interface(unsigned char* RequestCmd, unsigned char* ResponseBuf, int kcs_ReqLength,
                  int kcs_CurLength);
int init_ipmi(unsigned char* ipmi_ver);

// Port primitives.
unsigned char kcs_GetState();
unsigned char kcs_ReadStatus();
unsigned char kcs_ReadData();
void kcs_WriteData(unsigned char data);
void kcs_WriteCommand(unsigned char command);
void kcs_ClearOBF();
int kcs_OBFSet();

// Waits bounded by the one-second alarm: 0 when the condition came, 1 on time-out.
int kcs_WaitOnIBF();
int kcs_WaitOnOBF();

void timer_handler(int signalNumber);
void init_timer_1S();
void init_timer_0S();

// Ends the process after a transport failure: status 21, with the KCS error line unless the
// program is waiting for a restarting BMC.
[[noreturn]] void kcs_errorExit();
