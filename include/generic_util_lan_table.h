// Constant data of the LAN settings.
#pragma once

#include "tolvan_types.h"

// Names of the address-protocol values as the BMC stores them (0 to 2); the command line
// numbers them from 1.
constexpr int ADDRESS_PROTOCOL_COUNT = 3;
extern const char* const addressProtocolNames[ADDRESS_PROTOCOL_COUNT];
