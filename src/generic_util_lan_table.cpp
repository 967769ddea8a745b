// Constant data of the LAN settings.
#include "generic_util_lan_table.h"

const char* const addressProtocolNames[ADDRESS_PROTOCOL_COUNT] = {"IPv4", "IPv6", "Dual"};
