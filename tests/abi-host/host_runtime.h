/* What the two ABI hosts (host_c.c through the C tables, host_cpp.cpp
 * through the abstract classes) share. Each is built twice, by MinGW and by
 * clang in MSVC mode, and each build prints the same transcript of
 * operations and results; the tests compare them.
 *
 * No C runtime: the host starts at HostEntry, writes with WriteFile and
 * formats its own numbers, so that the MSVC-mode build needs nothing but
 * kernel32 and NUVOEM.dll. HOST_BY_IMPORT picks the way the exports are
 * reached: through the import library, or else LoadLibraryW and
 * GetProcAddress. */
#ifndef HOST_RUNTIME_H
#define HOST_RUNTIME_H

#include "nuvoem.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Each host's sequence of operations; its return is the exit status. */
int HostMain(void);

/* The exports, called by name through the import library or through the
 * pointers HostOpenLibrary found. */
#ifdef HOST_BY_IMPORT
#define HostGetFactory GetFactory
#define HostGetObjectCount GetObjectCount
#else
extern PFN_NUVOEM_GET_FACTORY HostGetFactory;
extern PFN_NUVOEM_GET_OBJECT_COUNT HostGetObjectCount;
#endif

/* NUVOEM.dll beside the host: imported, or loaded and its exports found.
 * Returns the module, or null after reporting why. */
HMODULE HostOpenLibrary(void);
void HostCloseLibrary(HMODULE module);

/* A line of the transcript, written whole. */
void HostLine(const char* first, const char* second, const char* third);
/* The operation the next HOST_CODE or HOST_COUNT reports. Lines that the
 * host's link writes during the call come before the operation's own. */
void HostOperation(const char* first, const char* second, const char* third, const char* fourth);
/* A value no operation returns: the result is recorded, not checked. */
#define HOST_NOT_CHECKED ((LONG)0x7FFFFFFF)
void HostReportCode(LONG result, LONG expected);
void HostReportCount(LONG result, LONG expected);
/* A check of the host's own; a failure is written into the transcript. */
void HostCheck(int passed, const char* what);
/* The buffer of a vendor tag call, as one line: printable characters as
 * they are, others escaped; the host fills it with '#' first. */
void HostReportBuffer(const wchar_t* buffer, uint32_t chars);
/* Number formatting for the link's own lines. */
const char* HostDecimal(LONG value);
const char* HostHex(LONG value);
int HostFailures(void);

/* On x86 every operation is __stdcall: the callee pops its arguments, so
 * the stack pointer is the same before and after each call into the
 * library. It is read in place, around the call and nothing else (GNU asm,
 * which GCC and clang take in MSVC mode too). */
extern volatile ULONG_PTR g_hostStackBefore;
extern volatile ULONG_PTR g_hostStackAfter;
#if defined(_M_IX86) || defined(__i386__)
#define HOST_READ_STACK(where) __asm__ __volatile__("movl %%esp, %0" : "=m"(where) : : "memory")
#else
#define HOST_READ_STACK(where) ((where) = 0)
#endif

#define HOST_CALL_(report, call, expected)      \
    do {                                        \
        LONG hostResult_;                       \
        HOST_READ_STACK(g_hostStackBefore);     \
        hostResult_ = (LONG)(call);             \
        HOST_READ_STACK(g_hostStackAfter);      \
        report(hostResult_, (expected));        \
    } while (0)
/* A call whose result is a KRORESULT or HRESULT, written in hex. */
#define HOST_CODE(call, expected) HOST_CALL_(HostReportCode, call, expected)
/* A call whose result is a count (AddRef, Release, GetObjectCount). */
#define HOST_COUNT(call, expected) HOST_CALL_(HostReportCount, call, expected)

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* HOST_RUNTIME_H */
