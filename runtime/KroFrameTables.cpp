// Would break if libgcc's frame registration or its struct object changed, or lld stopped sorting '$' sections.
//
// On x86 the unwinder finds a module's unwind tables (.eh_frame) only once
// they are registered with it. GCC's crtbegin.o registers them with a
// shared libgcc_s_dw2-1.dll when the host has loaded one, taking a reference
// on it under the loader lock, so that the module's own statically linked
// unwinder never sees them; and it deregisters them at every process detach,
// waiting for the unwinder's lock, which a thread that ExitProcess ended
// mid-throw may hold for ever. The module registers its tables with its own
// unwinder instead; the build links it without crtbegin.o
// (NUVOEM_OWN_FRAME_TABLES).
#include "KroRuntime.h"

#if defined(__i386__) && defined(NUVOEM_OWN_FRAME_TABLES)
#include "KroRuntimeVersion.h"

#include <windows.h>

#include <cstdint>

extern "C" IMAGE_DOS_HEADER __ImageBase;

// The statically linked unwinder's (libgcc's unwind-dw2-fde.c); `object`
// is its struct object, which it fills and links into its lists.
extern "C" void __register_frame_info(const void* tables, void* object);
extern "C" void* __deregister_frame_info(const void* tables);

namespace
{
// The end of the tables: a zero length, where the unwinder stops. lld
// places sections whose names carry '$' after the plain one of the same
// name, so this word follows every table in the image (the binary-interface
// test checks it).
__attribute__((section(".eh_frame$zzz"), used)) const std::uint32_t g_frameTablesEnd = 0;

// libgcc's struct object: six pointers in GCC 12, and 16 here so that a
// release whose struct grows writes into room of its own rather than past
// it (KroRuntimeVersion.h stops the build on another release all the same).
// The unwinder owns it while the tables are registered.
constexpr std::size_t kFrameObjectPointers = 16;
void* g_frameObject[kFrameObjectPointers];

const void* g_registeredTables = nullptr;

// The start of the image's section that holds the end marker: the image's
// first table, whichever object brought it.
const void* FrameTablesStart() noexcept
{
    const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(&__ImageBase);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + __ImageBase.e_lfanew);
    const IMAGE_SECTION_HEADER* const sections = IMAGE_FIRST_SECTION(nt);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(&g_frameTablesEnd) - base;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i)
    {
        const IMAGE_SECTION_HEADER& section = sections[i];
        if (end >= section.VirtualAddress && end < section.VirtualAddress + section.Misc.VirtualSize)
        {
            return reinterpret_cast<const void*>(base + section.VirtualAddress);
        }
    }
    return nullptr;
}
} // namespace

namespace Kro
{
void RegisterFrameTables() noexcept
{
    g_registeredTables = FrameTablesStart();
    if (g_registeredTables != nullptr)
    {
        __register_frame_info(g_registeredTables, g_frameObject);
    }
}

void DeregisterFrameTables() noexcept
{
    if (g_registeredTables != nullptr)
    {
        __deregister_frame_info(g_registeredTables);
        g_registeredTables = nullptr;
    }
}
} // namespace Kro
#else
namespace Kro
{
// x64 unwinds through the image's own function tables (.pdata), which the
// system finds; a build linked with crtbegin.o leaves the tables to it.
void RegisterFrameTables() noexcept {}
void DeregisterFrameTables() noexcept {}
} // namespace Kro
#endif
