#include "SystemLibrary.h"

#include <cwchar>

CSystemLibrary::CSystemLibrary(const wchar_t* name) noexcept : m_module(Load(name, m_loadResult)) {}

HINSTANCE CSystemLibrary::Load(const wchar_t* name, HRESULT& result) noexcept
{
    // Most hosts hold these libraries already: then a reference on the
    // loaded module is all it takes, without a search.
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
