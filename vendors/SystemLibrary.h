// A DLL of the system folder that a reader needs. NUVOEM.dll imports only
// kernel32 and msvcrt, so that loading it costs a host no more than that;
// the shell, user and COM libraries come in when a reader first needs one.
// From then on the module holds one reference on it until the live-object
// count returns to 0 (ReleaseHeld), so that a host that holds none of them
// does not load and free them on every call. Each reader's call still takes
// a reference of its own for its length (a step of the loader's count once
// the library is in): a release of the held ones while a call runs frees
// nothing that call uses. A library the host holds is only referenced.
#pragma once

#include "vendors/SmartHandle.h"

#include <windows.h>

enum class ESystemLibrary
{
    Shell32,
    User32,
    Ole32,
    OleAut32,
};

class CSystemLibrary
{
public:
    explicit CSystemLibrary(ESystemLibrary library) noexcept;
    CSystemLibrary(const CSystemLibrary&) = delete;
    CSystemLibrary& operator=(const CSystemLibrary&) = delete;

    // S_OK when loaded, else the loader's error as an HRESULT.
    HRESULT LoadResult() const noexcept { return m_loadResult; }

    // Finds an export; HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND) when the
    // library lacks it or was not loaded.
    template <class TFunction>
    HRESULT Find(const char* exportName, TFunction*& function) const noexcept
    {
        const FARPROC found = m_module.IsNull() ? nullptr : GetProcAddress(m_module.Get(), exportName);
        if (found == nullptr)
        {
            function = nullptr;
            return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
        }
        function = reinterpret_cast<TFunction*>(reinterpret_cast<void*>(found));
        return S_OK;
    }

    // Frees the module's own reference on each library it holds. Called on
    // the thread whose release ended the last object, never from DllMain:
    // FreeLibrary does not belong under the loader lock.
    static void ReleaseHeld() noexcept;

private:
    static HINSTANCE Load(const wchar_t* name, HRESULT& result) noexcept;
    static void Hold(ESystemLibrary library, HINSTANCE loaded) noexcept;

    HRESULT m_loadResult = S_OK;
    const Velloc::CSmartModuleHandle m_module;
};
