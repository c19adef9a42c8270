/*
 * Loads ole32 and oleaut32 and resolves the functions that the scoped owners call unchecked, so
 * LoadResult must be a success before an owner is built on this object.
 */
#include "ComOwners.h"

CComLibraries::CComLibraries() noexcept : m_ole32(ESystemLibrary::Ole32), m_oleaut32(ESystemLibrary::OleAut32)
{
    // The first failure is the one reported; the lookups after it are not made.
    HRESULT hr = FAILED(m_ole32.LoadResult()) ? m_ole32.LoadResult() : m_oleaut32.LoadResult();
    // Skips the lookup once hr holds a failure, so the pointers after the missing one stay null
    // from their initialisers.
    auto find = [&hr](const CSystemLibrary& library, const char* name, auto*& function) {
        if (SUCCEEDED(hr))
        {
            hr = library.Find(name, function);
        }
    };
    find(m_ole32, "CoInitialize", coInitialize);
    find(m_ole32, "CoUninitialize", coUninitialize);
    find(m_ole32, "CoCreateInstance", coCreateInstance);
    find(m_ole32, "CoSetProxyBlanket", coSetProxyBlanket);
    find(m_oleaut32, "SysAllocString", sysAllocString);
    find(m_oleaut32, "SysFreeString", sysFreeString);
    find(m_oleaut32, "VariantInit", variantInit);
    find(m_oleaut32, "VariantClear", variantClear);
    find(m_oleaut32, "VariantChangeType", variantChangeType);
    m_loadResult = hr;
}
