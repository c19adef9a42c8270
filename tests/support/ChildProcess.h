// Runs a piece of a test in a child process (the test program itself,
// started again), so that a fault fails the test instead of ending the
// whole program or hanging in a debugger.
#pragma once

#include <windows.h>

#include <string>

using ChildCaseFunction = int (*)();

// Registers a function by name; the child runs it and exits with its result.
struct ChildCaseRegistration
{
    ChildCaseRegistration(const char* name, ChildCaseFunction function);
};

// NUVOEM_CHILD_CASE(Name) { ...; return 0; }
#define NUVOEM_CHILD_CASE(name)                                                         \
    static int ChildCase_##name();                                                      \
    static const ChildCaseRegistration g_childCaseRegistration_##name(#name, &ChildCase_##name); \
    static int ChildCase_##name()

// Starts the child for the registered case and returns its exit code: the
// case's own result, or the exception code of an unhandled fault such as
// EXCEPTION_ACCESS_VIOLATION (0xC0000005). Returns ~0u if it cannot start.
DWORD RunChildCase(const char* name);

// Called by the test main: if argv names a child case, runs it (with an
// unhandled-exception filter that exits with the exception code) and
// returns true with its exit code in *exitCode.
bool RunChildCaseFromCommandLine(int argc, char** argv, int* exitCode);
