// Front end: entry, dispatch and the small helpers every subsystem shares.
#pragma once

#include "tolvan_types.h"

int tolvanMain(int argc, char** argv);

void printGetErrorMessage(const char* str, BYTE cCode);
void printSetErrorMessage(const char* str, BYTE cCode);
void printOtherErrorMessage(const char* str, BYTE cCode);
void printNotSupportedMessage();
int doneAndReturnZero();
