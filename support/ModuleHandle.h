// The owner of a loaded module: FreeLibrary once, on every way out. Used
// for every module the library and its sample host load, but the makers'
// libraries, which the HP reader keeps in its own scoped handle.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

struct CFreeLibrary
{
    void operator()(HMODULE module) const noexcept { FreeLibrary(module); }
};

using CUniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, CFreeLibrary>;
