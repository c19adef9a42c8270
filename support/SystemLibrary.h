// A DLL of the system folder that a reader needs. NUVOEM.dll imports only
// kernel32 and msvcrt, so that loading it costs a host no more than that;
// the shell, user and COM libraries come in when a reader first needs one.
// From then on the module holds one reference on it until the live-object
// count returns to 0 (ReleaseHeld), so that a host that holds none of them
// does not load and free them on every call. Each reader's call still takes
// a reference of its own for its length (a step of the loader's count once
// the library is in): a release of the held ones while a call runs frees
// nothing that call uses. A library the host holds is only referenced. The
// HP reader loads the makers' libraries through the same Load, with search
// flags of its own, and holds none of them.
#pragma once

#include "ModuleHandle.h"

#include <windows.h>

#include <utility>

// The system libraries the readers need, by name in SystemLibrary.cpp.
enum class ESystemLibrary
{
    Shell32,
    User32,
    Ole32,
    OleAut32,
};

// What one load gave, both together: the module, null on failure, and S_OK
// or the loader's error as an HRESULT.
struct CLoadedLibrary
{
    CUniqueModule module;
    HRESULT result;
};

class CSystemLibrary
{
public:
    // Only the system folder is searched.
    static constexpr DWORD kSystemFolder = LOAD_LIBRARY_SEARCH_SYSTEM32;

    // From the system folder, held by the module from its first need on.
    explicit CSystemLibrary(ESystemLibrary library) noexcept;

    // Its file name, such as L"shell32.dll".
    static const wchar_t* NameOf(ESystemLibrary library) noexcept;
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

    // Frees the module's own reference on each library it holds. Called on
    // the thread whose release ended the last object, never from DllMain:
    // FreeLibrary does not belong under the loader lock.
    static void ReleaseHeld() noexcept;

private:
    static void Hold(ESystemLibrary library, HINSTANCE loaded) noexcept;

    explicit CSystemLibrary(CLoadedLibrary loaded) noexcept
        : m_module(std::move(loaded.module)), m_loadResult(loaded.result)
    {
    }

    const CUniqueModule m_module;
    const HRESULT m_loadResult;
};
