// The image's load configuration. The toolchain's runtime (MinGW-w64 10)
// has none, so the project defines it: through it the loader seeds the
// stack canary (KroStackGuard.cpp) before any of the image's code runs,
// and finds Control Flow Guard's pointers and the tables lld fills in
// (--guard-cf). Linked into the shipped images alone.
#include "KroStackGuard.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

extern "C" {
extern std::uintptr_t __stack_chk_guard;
extern void (*const __guard_check_icall_fptr)();
#if defined(__x86_64__)
extern void (*const __guard_dispatch_icall_fptr)();
#endif
// lld's: the tables by their addresses; counts and flags are absolute
// symbols, whose addresses are their values.
extern const char __guard_fids_table[];
extern const char __guard_fids_count[];
extern const char __guard_flags[];
extern const char __guard_iat_table[];
extern const char __guard_iat_count[];
extern const char __guard_longjmp_table[];
extern const char __guard_longjmp_count[];
}

namespace
{
// The directory as far as the long-jump table, the last field lld fills
// in (MinGW-w64 10's winnt.h stops at the SEH table).
struct CKroLoadConfig
{
    DWORD size;
    DWORD timeDateStamp;
    WORD majorVersion;
    WORD minorVersion;
    DWORD globalFlagsClear;
    DWORD globalFlagsSet;
    DWORD criticalSectionDefaultTimeout;
    ULONG_PTR deCommitFreeBlockThreshold;
    ULONG_PTR deCommitTotalFreeThreshold;
    ULONG_PTR lockPrefixTable;
    ULONG_PTR maximumAllocationSize;
    ULONG_PTR virtualMemoryThreshold;
#if defined(__x86_64__)
    ULONG_PTR processAffinityMask;
    DWORD processHeapFlags;
#else
    DWORD processHeapFlags;
    DWORD processAffinityMask;
#endif
    WORD csdVersion;
    WORD dependentLoadFlags;
    ULONG_PTR editList;
    ULONG_PTR securityCookie;
    ULONG_PTR seHandlerTable;
    ULONG_PTR seHandlerCount;
    ULONG_PTR guardCheckFunctionPointer;
    ULONG_PTR guardDispatchFunctionPointer;
    ULONG_PTR guardFunctionTable;
    ULONG_PTR guardFunctionCount;
#if defined(__x86_64__)
    // GuardFlags, then the code-integrity flags and catalog, which stay 0:
    // written as one 64-bit word, since the compiler writes lld's flags
    // into data as a 64-bit address only (truncated, it would become a
    // static constructor's work, done after the loader read the directory).
    ULONG_PTR guardFlagsAndCodeIntegrity;
#else
    DWORD guardFlags;
    WORD codeIntegrityFlags;
    WORD codeIntegrityCatalog;
#endif
    DWORD codeIntegrityCatalogOffset;
    DWORD codeIntegrityReserved;
    ULONG_PTR guardAddressTakenIatEntryTable;
    ULONG_PTR guardAddressTakenIatEntryCount;
    ULONG_PTR guardLongJumpTargetTable;
    ULONG_PTR guardLongJumpTargetCount;
};
#if defined(__x86_64__)
static_assert(sizeof(CKroLoadConfig) == 0xC0, "the x64 directory as far as the long-jump table");
#else
static_assert(sizeof(CKroLoadConfig) == 0x78, "the x86 directory as far as the long-jump table");
#endif
} // namespace

// The loader finds the directory by this name. Addresses only, so that the
// compiler writes it as data with relocations: it is read before any of the
// image's code runs.
extern "C" __attribute__((used)) const CKroLoadConfig _load_config_used = {
    sizeof(CKroLoadConfig), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0,
    reinterpret_cast<ULONG_PTR>(&__stack_chk_guard),
    0, 0,
    reinterpret_cast<ULONG_PTR>(&__guard_check_icall_fptr),
#if defined(__x86_64__)
    reinterpret_cast<ULONG_PTR>(&__guard_dispatch_icall_fptr),
#else
    0,
#endif
    reinterpret_cast<ULONG_PTR>(__guard_fids_table),
    reinterpret_cast<ULONG_PTR>(__guard_fids_count),
#if defined(__x86_64__)
    reinterpret_cast<ULONG_PTR>(__guard_flags),
    0, 0,
#else
    reinterpret_cast<ULONG_PTR>(__guard_flags),
    0, 0, 0, 0,
#endif
    reinterpret_cast<ULONG_PTR>(__guard_iat_table),
    reinterpret_cast<ULONG_PTR>(__guard_iat_count),
    reinterpret_cast<ULONG_PTR>(__guard_longjmp_table),
    reinterpret_cast<ULONG_PTR>(__guard_longjmp_count),
};
