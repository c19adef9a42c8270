#include "SystemLibrary.h"

#include "TagCopy.h"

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

// The system folder's copy of name, by its full path. A path that does not
// fit gives null and leaves error as it was.
HINSTANCE LoadFromSystemFolderPath(const wchar_t* name, DWORD& error) noexcept
{
    wchar_t path[MAX_PATH];
    const UINT folderChars = GetSystemDirectoryW(path, MAX_PATH);
    const std::size_t nameChars = std::wcslen(name);
    if (folderChars == 0 || folderChars + 1 + nameChars >= MAX_PATH)
    {
        return nullptr;
    }
    path[folderChars] = L'\\';
    // The room after the separator holds the name and its NUL (checked above).
    CopyTagTruncated(name, nameChars, path + folderChars + 1, MAX_PATH - folderChars - 1);
    HINSTANCE module = LoadLibraryW(path);
    error = module == nullptr ? GetLastError() : ERROR_SUCCESS;
    return module;
}
} // namespace

const wchar_t* CSystemLibrary::NameOf(ESystemLibrary library) noexcept
{
    return kLibraryNames[static_cast<size_t>(library)];
}

CSystemLibrary::CSystemLibrary(ESystemLibrary library) noexcept
    : CSystemLibrary(Load(NameOf(library), kSystemFolder))
{
    if (m_module != nullptr)
    {
        Hold(library, m_module.get());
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

CLoadedLibrary CSystemLibrary::Load(const wchar_t* file, DWORD searchFlags) noexcept
{
    // Most hosts hold the system libraries already: then a reference on the
    // loaded module is all it takes, without a search.
    HMODULE loaded = nullptr;
    if (searchFlags == kSystemFolder && GetModuleHandleExW(0, file, &loaded))
    {
        return {CUniqueModule(loaded), S_OK};
    }
    HINSTANCE module = LoadLibraryExW(file, nullptr, searchFlags);
    DWORD error = module == nullptr ? GetLastError() : ERROR_SUCCESS;
    if (module == nullptr && error == ERROR_INVALID_PARAMETER)
    {
        if (searchFlags == kSystemFolder)
        {
            // Never the host's folders or PATH for a system library.
            module = LoadFromSystemFolderPath(file, error);
        }
        else
        {
            module = LoadLibraryW(file);
            error = module == nullptr ? GetLastError() : ERROR_SUCCESS;
        }
    }
    if (module != nullptr)
    {
        return {CUniqueModule(module), S_OK};
    }
    return {nullptr, error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL};
}
