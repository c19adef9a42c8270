// A DLL of the system folder that a reader loads for the length of its own
// call. NUVOEM.dll imports only kernel32 and msvcrt, so that loading it
// costs a host no more than that; the shell, user and COM libraries come in
// when a reader that needs them is called, and go again when it returns
// (the loader counts references: a library the host holds stays). The HP
// reader loads the makers' libraries through the same Load, with search
// flags of its own.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

// What one load gave, both together: the module, null on failure, and S_OK
// or the loader's error as an HRESULT. Whoever receives it owns the module.
struct CLoadedLibrary
{
    HINSTANCE module;
    HRESULT result;
};

class CSystemLibrary
{
public:
    // Only the system folder is searched.
    static constexpr DWORD kSystemFolder = LOAD_LIBRARY_SEARCH_SYSTEM32;

    // name: a file name alone, such as L"shell32.dll", from the system folder.
    explicit CSystemLibrary(const wchar_t* name) noexcept : CSystemLibrary(Load(name, kSystemFolder)) {}
    CSystemLibrary(const CSystemLibrary&) = delete;
    CSystemLibrary& operator=(const CSystemLibrary&) = delete;

    // Loads file (a name or a full path) with LoadLibraryExW's search flags.
    // A system without the update that brought the flags rejects them:
    // there a load from the system folder takes the full path in that
    // folder, and any other load the standard search.
    static CLoadedLibrary Load(const wchar_t* file, DWORD searchFlags) noexcept;

    // Finds an export of module; HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND)
    // when the module lacks it or is null.
    template <class TFunction>
    static HRESULT Find(HINSTANCE module, const char* exportName, TFunction*& function) noexcept
    {
        const FARPROC found = module == nullptr ? nullptr : GetProcAddress(module, exportName);
        if (found == nullptr)
        {
            function = nullptr;
            return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
        }
        function = reinterpret_cast<TFunction*>(reinterpret_cast<void*>(found));
        return S_OK;
    }

    // S_OK when loaded, else the loader's error as an HRESULT.
    HRESULT LoadResult() const noexcept { return m_loadResult; }

    template <class TFunction>
    HRESULT Find(const char* exportName, TFunction*& function) const noexcept
    {
        return Find(m_module.get(), exportName, function);
    }

private:
    explicit CSystemLibrary(CLoadedLibrary loaded) noexcept : m_module(loaded.module), m_loadResult(loaded.result) {}

    struct CFreeLibrary
    {
        void operator()(HINSTANCE module) const noexcept { FreeLibrary(module); }
    };

    const std::unique_ptr<std::remove_pointer_t<HINSTANCE>, CFreeLibrary> m_module;
    const HRESULT m_loadResult;
};
