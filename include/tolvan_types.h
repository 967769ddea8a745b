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

// Network functions of the requests this program sends.
constexpr BYTE NETFN_CHASSIS = 0x00;
constexpr BYTE NETFN_APP = 0x06;
constexpr BYTE NETFN_STORAGE = 0x0A;
constexpr BYTE NETFN_TRANSPORT = 0x0C;
constexpr BYTE NETFN_GROUP_EXTENSION = 0x2C;  // PICMG, DCMI
constexpr BYTE NETFN_OEM_GROUP = 0x2E;
constexpr BYTE NETFN_OEM = 0x30;
constexpr BYTE NETFN_OEM_FIRMWARE = 0x3C;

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
