// Front end: entry, dispatch and the small helpers every subsystem shares.
#pragma once

#include <cstdio>

#include "tolvan_types.h"

int tolvanMain(int argc, char** argv);

void printGetErrorMessage(const char* str, BYTE cCode);
void printSetErrorMessage(const char* str, BYTE cCode);
void printOtherErrorMessage(const char* str, BYTE cCode);
void printNotSupportedMessage();
int doneAndReturnZero();

// The FRU device ID every FRU request addresses; the dispatcher sets it from the command word.
extern BYTE fruFlag;

// Operand checks of the user commands; a failure prints its message and ends the process
// with status 12.
void preValidate(const char* userName, char* password, int userAccess);
// The message of the first check preValidate fails, or null when all pass.
const char* preValidateError(const char* userName, const char* password, int userAccess);

// Little-endian byte splitting.
void longTo2Bytes(long value, BYTE* out);
void longTo4Bytes(long value, BYTE* out);

const char* printEdition();

// Lockdown: the read returns the completion code and, on success, the mode (1 locked).
BYTE getSystemLockdownMode(BYTE* mode);
// Ends the process with status 16 when the BMC reports lockdown on.
void checkSystemLockdownMode();

// The confirmation question: prints the warning line and "Do you want to proceed?[y/n]: ",
// reads one word and returns TRUE only for "Y" or "y".
BOOL confirmProceed(const char* warning);
// Reads the next whitespace-delimited word from `in` (blank lines before it are skipped) and
// returns TRUE only when it is "Y" or "y".
BOOL readProceedAnswer(std::FILE* in);
