// NUVOEM.dll loaded as a host loads it: LoadLibraryW by full path, under
// the program's own folder, the two exports by GetProcAddress.
#pragma once

#include "nuvoem.h"

#include <string>

// Owns one module handle for its lifetime. The function pointers and objects obtained through it
// lead into the DLL's code, so release the objects before this is destroyed.
class CNuvoemLibrary
{
public:
    explicit CNuvoemLibrary(const wchar_t* pathInProgramFolder = L"NUVOEM.dll")
    {
        m_module = LoadLibraryW(ProgramFolderPath(pathInProgramFolder).c_str());
        if (m_module != nullptr)
        {
            GetFactory = reinterpret_cast<PFN_NUVOEM_GET_FACTORY>(
                reinterpret_cast<void*>(GetProcAddress(m_module, NUVOEM_GET_FACTORY_NAME)));
            GetObjectCount = reinterpret_cast<PFN_NUVOEM_GET_OBJECT_COUNT>(
                reinterpret_cast<void*>(GetProcAddress(m_module, NUVOEM_GET_OBJECT_COUNT_NAME)));
        }
    }
    ~CNuvoemLibrary()
    {
        if (m_module != nullptr)
        {
            FreeLibrary(m_module);
        }
    }
    CNuvoemLibrary(const CNuvoemLibrary&) = delete;
    CNuvoemLibrary& operator=(const CNuvoemLibrary&) = delete;

    // A module that loads but lacks either export counts as not loaded.
    bool IsLoaded() const { return m_module != nullptr && GetFactory != nullptr && GetObjectCount != nullptr; }
    HMODULE Module() const { return m_module; }

    // A new OEM information object, or null; releases its factory again.
    INUVOEMInfoAll* CreateInfoAll() const
    {
        IKroFactory2* factory = nullptr;
        if (KRO_FAILED(GetFactory(&CLSID_NUVOEMInfoAll, reinterpret_cast<void**>(&factory))))
        {
            return nullptr;
        }
        // Starts as null and CreateInstance's result is not looked at, so the pointer alone tells
        // the caller whether creation worked.
        INUVOEMInfoAll* object = nullptr;
        factory->CreateInstance(&IID_INUVOEMInfoAll, reinterpret_cast<void**>(&object));
        factory->Release();
        return object;
    }

    static std::wstring ProgramFolderPath(const wchar_t* fileName)
    {
        wchar_t self[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring path(self, length);
        // Keeps the last separator: "C:\t\a.exe" becomes "C:\t\". With no separator, npos + 1
        // wraps to 0 and the bare file name remains.
        path.resize(path.find_last_of(L"\\/") + 1);
        return path + fileName;
    }

    PFN_NUVOEM_GET_FACTORY GetFactory = nullptr;
    PFN_NUVOEM_GET_OBJECT_COUNT GetObjectCount = nullptr;

private:
    HMODULE m_module = nullptr;
};
