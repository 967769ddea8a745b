// Basic types shared by every subsystem.
#pragma once

#include <cstdint>

typedef uint8_t BYTE;
typedef uint32_t DWORD;
typedef int BOOL;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

// Slave address of the BMC on IPMB; every request function passes it to runIpmiCmd.
constexpr BYTE BMC_SLAVE_ADDR = 0x20;

// Exit statuses of the program (the vocabulary scripts rely on).
enum ExitStatus {
    EXIT_OK = 0,
    EXIT_REQUEST_FAILED = 11,
    EXIT_BAD_OPERAND = 12,
    EXIT_NOT_SUPPORTED = 13,
    EXIT_NM_BRIDGE_FAILED = 14,
    EXIT_AGENT_REJECTED = 15,
    EXIT_LOCKDOWN = 16,
    EXIT_KCS_FAILED = 21,
    EXIT_HELP_SHOWN = 31,
    EXIT_NOT_ROOT = 42,
};
