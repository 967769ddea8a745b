// IPv6 configuration.
#pragma once

#include "tolvan_types.h"

// Length of the IPv6 text "XXXX:XXXX:...:XXXX" and of the buffer that holds it.
constexpr int IPV6_TEXT_LENGTH = 39;
constexpr int IPV6_TEXT_BUFFER = IPV6_TEXT_LENGTH + 1;

// The full form only (eight groups of four hexadecimal digits); 0 on success, 1 otherwise.
int ipv6_addr2ip_record(const char* ipv6Addr, BYTE* record);
// `text` must hold IPV6_TEXT_BUFFER bytes.
void ipv6_record2ipv6_addr(const BYTE* record, char* text);

// Ends the process with status 11 when the BMC reports the address protocol IPv4 only.
void checkAddressfProtocol();
