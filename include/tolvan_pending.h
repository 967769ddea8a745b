// Command operations whose subsystem has not landed yet.
#pragma once

#include <span>

// The operations still answered "not supported" (see src/tolvan_pending.cpp).
std::span<const char* const> pendingOperations();
bool isPendingOperation(const char* operation);

// Stands in for a pending operation once its row's checks and guards have passed: prints
// "This command is not supported" and returns 13.
int notBuiltYet(const char* operation);
