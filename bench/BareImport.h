// How the bare calls reach the shell, user and COM libraries. By default
// through the program's own imports. In a program built with
// NUVOEM_BARE_LOAD_ON_FIRST_USE, which imports only kernel32 and msvcrt, each
// function is found on its first use in its library, loaded from the system
// folder then and kept: what a program that loads what it needs does.
#pragma once

#include <windows.h>

#if defined(NUVOEM_BARE_LOAD_ON_FIRST_USE)
namespace Bare
{
template <class TFunction>
TFunction LoadOnFirstUse(const wchar_t* library, const char* name)
{
    // Never freed: the program keeps what it loaded.
    const HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return reinterpret_cast<TFunction>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}
} // namespace Bare
// One static a call site: the lookup runs once, on the first call.
#define BARE_API(library, function)                                                                    \
    ([] {                                                                                              \
        static const auto found = Bare::LoadOnFirstUse<decltype(&::function)>(library, #function);    \
        return found;                                                                                  \
    }())
#else
#define BARE_API(library, function) (static_cast<void>(library), &::function)
#endif
