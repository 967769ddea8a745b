// IPv6 configuration.
#include "ipv6_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "generic_util.h"

int ipv6_addr2ip_record(const char* ipv6Addr, BYTE* record) {
    // Anything but the full 39-character form fails: no "::", no short groups, nothing after.
    if (std::strlen(ipv6Addr) != IPV6_TEXT_LENGTH) return 1;
    unsigned int b[16];
    int read = std::sscanf(
        ipv6Addr, "%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X", &b[0],
        &b[1], &b[2], &b[3], &b[4], &b[5], &b[6], &b[7], &b[8], &b[9], &b[10], &b[11], &b[12],
        &b[13], &b[14], &b[15]);
    if (read != 16) return 1;
    BYTE parsed[16];
    for (int i = 0; i < 16; ++i) parsed[i] = static_cast<BYTE>(b[i]);
    // Printing the record back must give the text again, so signs, blanks and other
    // characters scanf would have skipped or accepted fail here.
    char text[IPV6_TEXT_BUFFER] = {};
    ipv6_record2ipv6_addr(parsed, text);
    if (strcasecmp(text, ipv6Addr) != 0) return 1;
    std::memcpy(record, parsed, sizeof parsed);
    return 0;
}

void ipv6_record2ipv6_addr(const BYTE* record, char* text) {
    std::snprintf(text, IPV6_TEXT_BUFFER,
                  "%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X:%02X%02X",
                  record[0], record[1], record[2], record[3], record[4], record[5], record[6],
                  record[7], record[8], record[9], record[10], record[11], record[12], record[13],
                  record[14], record[15]);
}

void checkAddressfProtocol() {
    BYTE protocol = 255;
    if (getAddressProtocol(&protocol) == 0 && protocol == 0) {
        std::fprintf(stderr, "Current protocol is IPv4 only\n");
        std::exit(EXIT_REQUEST_FAILED);
    }
}
