// Constant texts of the factory-default operations.
#include "generic_util.h"

const char* const resetDefaultMessage[3] = {
    "Reset to the factory default completed.\n",                       // stdout
    "Failed to reset the BMC to the factory default.\n",               // stderr
    "Reset to factory default function does not support IPMI 1.5.\n",  // stderr
};
