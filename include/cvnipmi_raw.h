// Raw request pass-through (-raw).
#pragma once

#include "tolvan_types.h"

BYTE exec_raw_cmd(int argc, char** argv, BYTE* respBuf, DWORD* respLength);
int bmc_ExecRawCmd(int argc, char** argv);
