#include "vendors/SystemLibrary.h"

#include <cwchar>
#include <iterator>

namespace
{
// In the order of ESystemLibrary.
const wchar_t* const kLibraryNames[] = {L"shell32.dll", L"user32.dll", L"ole32.dll", L"oleaut32.dll"};
static_assert(std::size(kLibraryNames) == static_cast<size_t>(ESystemLibrary::OleAut32) + 1,
              "one name per system library");

// The module's own reference on each library, null until its first need.
// Set only by compare-exchange and taken only by exchange, so that each
// reference is freed exactly once.
PVOID volatile g_heldLibraries[std::size(kLibraryNames)] = {};
} // namespace

CSystemLibrary::CSystemLibrary(ESystemLibrary library) noexcept
    : m_module(Load(kLibraryNames[static_cast<size_t>(library)], m_loadResult))
{
    if (!m_module.IsNull())
    {
        Hold(library, m_module.Get());
    }
}

void CSystemLibrary::Hold(ESystemLibrary library, HINSTANCE loaded) noexcept
{
    PVOID volatile* const slot = &g_heldLibraries[static_cast<size_t>(library)];
    // Held already: the common case, a read and no more.
    if (InterlockedCompareExchangePointer(slot, nullptr, nullptr) != nullptr)
    {
        return;
    }
    // A second reference on the very module this call loaded, by address:
    // no search, and never another file of the same name.
    HMODULE extra = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(loaded), &extra))
    {
        return;
    }
    // Two threads that first need it at once: the one that comes second
    // gives its reference back, so the module holds one.
    if (InterlockedCompareExchangePointer(slot, extra, nullptr) != nullptr)
    {
        FreeLibrary(extra);
    }
}

void CSystemLibrary::ReleaseHeld() noexcept
{
    for (PVOID volatile& slot : g_heldLibraries)
    {
        if (const PVOID held = InterlockedExchangePointer(&slot, nullptr))
        {
            FreeLibrary(static_cast<HMODULE>(held));
        }
    }
}

HINSTANCE CSystemLibrary::Load(const wchar_t* name, HRESULT& result) noexcept
{
    // Most hosts hold these libraries already, and the module holds them
    // after their first need: then a reference on the loaded module is all
    // it takes, without a search.
    HMODULE loaded = nullptr;
    if (GetModuleHandleExW(0, name, &loaded))
    {
        result = S_OK;
        return loaded;
    }
    // From the system folder only, never from the host's folders or PATH.
    HINSTANCE module = LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    DWORD error = module == nullptr ? GetLastError() : ERROR_SUCCESS;
    // A system without the update that brought the search flags rejects
    // them: there the full path in the system folder says the same.
    if (module == nullptr && error == ERROR_INVALID_PARAMETER)
    {
        wchar_t path[MAX_PATH];
        const UINT folderChars = GetSystemDirectoryW(path, MAX_PATH);
        if (folderChars != 0 && folderChars + 1 + std::wcslen(name) < MAX_PATH)
        {
            path[folderChars] = L'\\';
            std::wcscpy(path + folderChars + 1, name);
            module = LoadLibraryW(path);
            error = module == nullptr ? GetLastError() : ERROR_SUCCESS;
        }
    }
    result = module != nullptr ? S_OK : (error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL);
    return module;
}
