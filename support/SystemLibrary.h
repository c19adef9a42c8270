// A DLL of the system folder that a reader loads for the length of its own
// call. NUVOEM.dll imports only kernel32 and msvcrt, so that loading it
// costs a host no more than that; the shell, user and COM libraries come in
// when a reader that needs them is called, and go again when it returns
// (the loader counts references: a library the host holds stays).
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

class CSystemLibrary
{
public:
    // name: a file name alone, such as L"shell32.dll".
    explicit CSystemLibrary(const wchar_t* name) noexcept;
    CSystemLibrary(const CSystemLibrary&) = delete;
    CSystemLibrary& operator=(const CSystemLibrary&) = delete;

    // S_OK when loaded, else the loader's error as an HRESULT.
    HRESULT LoadResult() const noexcept { return m_loadResult; }

    // Finds an export; HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) when the
    // library lacks it or was not loaded.
    template <class TFunction>
    HRESULT Find(const char* exportName, TFunction*& function) const noexcept
    {
        const FARPROC found = m_module == nullptr ? nullptr : GetProcAddress(m_module.get(), exportName);
        if (found == nullptr)
        {
            function = nullptr;
            return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
        }
        function = reinterpret_cast<TFunction*>(reinterpret_cast<void*>(found));
        return S_OK;
    }

private:
    static HINSTANCE Load(const wchar_t* name, HRESULT& result) noexcept;

    struct CFreeLibrary
    {
        void operator()(HINSTANCE module) const noexcept { FreeLibrary(module); }
    };

    HRESULT m_loadResult = S_OK;
    const std::unique_ptr<std::remove_pointer_t<HINSTANCE>, CFreeLibrary> m_module;
};
