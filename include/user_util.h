// User accounts.
#pragma once

#include "tolvan_types.h"

// The name of a privilege code (low 4 bits); empty for codes without a name.
const char* getPrivilege(BYTE code);
