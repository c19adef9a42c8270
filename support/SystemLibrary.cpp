#include "SystemLibrary.h"

#include <cwchar>

namespace
{
// The system folder's copy of name, by its full path. A path that does not
// fit gives null and leaves error as it was.
HINSTANCE LoadFromSystemFolderPath(const wchar_t* name, DWORD& error) noexcept
{
    wchar_t path[MAX_PATH];
    const UINT folderChars = GetSystemDirectoryW(path, MAX_PATH);
    if (folderChars == 0 || folderChars + 1 + std::wcslen(name) >= MAX_PATH)
    {
        return nullptr;
    }
    path[folderChars] = L'\\';
    std::wcscpy(path + folderChars + 1, name);
    HINSTANCE module = LoadLibraryW(path);
    error = module == nullptr ? GetLastError() : ERROR_SUCCESS;
    return module;
}
} // namespace

CLoadedLibrary CSystemLibrary::Load(const wchar_t* file, DWORD searchFlags) noexcept
{
    // Most hosts hold the system libraries already: then a reference on the
    // loaded module is all it takes, without a search.
    HMODULE loaded = nullptr;
    if (searchFlags == kSystemFolder && GetModuleHandleExW(0, file, &loaded))
    {
        return {loaded, S_OK};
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
        return {module, S_OK};
    }
    return {nullptr, error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL};
}
