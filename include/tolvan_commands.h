// The command table: one handler per command word, each checking its operands and guards
// before it runs its operation.
#pragma once

#include "tolvan_types.h"

using CommandHandler = int (*)(int argc, char** argv);

// The handler of a command word (exact, case-sensitive), or null.
CommandHandler findCommand(const char* word);

// Every command word holding "-fru" ("-fru", "-fru1", ...).
int dispatchFru(int argc, char** argv);

// The FRU device a FRU command word names: "-fru" is 0, otherwise the number after the first
// "-fru" (low 8 bits). FALSE when no number follows.
BOOL fruDeviceFromWord(const char* word, BYTE* device);
// A FRU field word (any case); the extra fields count only with `extraFields`.
BOOL isFruFieldWord(const char* word, BOOL extraFields);

// sscanf("%d")-style reading of a numeric operand, kept within int; FALSE when no number.
BOOL readDecimal(const char* text, int* value);
