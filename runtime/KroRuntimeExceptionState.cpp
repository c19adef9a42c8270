// Would break if libsupc++'s per-thread exception state (__cxa_eh_globals) changed its layout.
//
// That state is the caught-exception stack, then the uncaught count.
// The runtime keeps it in emulated TLS, which takes a TLS slot per
// load and never gives it back. Here it lives in the module's PE TLS block,
// which the loader allocates for every thread and frees at thread exit and
// when the module is unloaded.
#include "KroRuntimeVersion.h"

#include <windows.h>
#include <winternl.h>

#include <cxxabi.h>

#include <cstdint>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace
{
// The state as libsupc++ reads it through __cxa_get_globals. Its layout is
// private to the runtime (no installed header has it): the version gate
// guards it.
struct CKroExceptionGlobals
{
    void* caughtExceptions;
    unsigned int uncaughtExceptions;
};

// Not `thread_local`: GCC for MinGW would emit it as emulated TLS (the slot
// per load this file avoids), clang as native TLS; placed by hand, the
// variable lies in the module's TLS section with either compiler. Each
// thread's copy is at the same offset in that thread's TLS block.
__attribute__((section(".tls$KRO"), used)) CKroExceptionGlobals g_exceptionGlobalsTemplate = {nullptr, 0};

// TEB.ThreadLocalStoragePointer, the array of the thread's TLS blocks (one
// per module with a TLS directory, indexed by the module's TLS index),
// follows the thread information block, the environment pointer, the
// client identity and the RPC handle.
constexpr std::size_t kTebTlsArrayIndex =
    (sizeof(NT_TIB) + sizeof(PVOID) + sizeof(CLIENT_ID) + sizeof(PVOID)) / sizeof(PVOID);
static_assert(kTebTlsArrayIndex == 11, "TEB.ThreadLocalStoragePointer is the TEB's twelfth pointer "
                                       "(0x2C on x86, 0x58 on x64)");

const IMAGE_TLS_DIRECTORY* ModuleTlsDirectory() noexcept
{
    // Addresses computed as integers: the headers lie beyond the one DOS
    // header the linker's symbol names.
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(&__ImageBase);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
    const IMAGE_DATA_DIRECTORY& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_TLS];
    return reinterpret_cast<const IMAGE_TLS_DIRECTORY*>(base + entry.VirtualAddress);
}

__cxxabiv1::__cxa_eh_globals* ThreadExceptionGlobals() noexcept
{
    // Read once per call; both are fixed while the module is loaded.
    const IMAGE_TLS_DIRECTORY* const directory = ModuleTlsDirectory();
    const ULONG index = *reinterpret_cast<const ULONG*>(directory->AddressOfIndex);
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(&g_exceptionGlobalsTemplate)
        - static_cast<std::uintptr_t>(directory->StartAddressOfRawData);
    // GCC takes the segment-relative read inside NtCurrentTeb for an access
    // through a null pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
    char** const blocks = reinterpret_cast<char***>(NtCurrentTeb())[kTebTlsArrayIndex];
#pragma GCC diagnostic pop
    return reinterpret_cast<__cxxabiv1::__cxa_eh_globals*>(blocks[index] + offset);
}
} // namespace

// The runtime's own declarations (cxxabi.h) fix these signatures.
namespace __cxxabiv1
{
extern "C" __cxa_eh_globals* __cxa_get_globals() noexcept
{
    return ThreadExceptionGlobals();
}

extern "C" __cxa_eh_globals* __cxa_get_globals_fast() noexcept
{
    return ThreadExceptionGlobals();
}
} // namespace __cxxabiv1
