#include "ComOwners.h"

namespace
{
// The functions as found in the libraries the module held in generation
// g_keptGeneration; none until the first are kept. Read while a call uses
// the held libraries, written only while they stay.
CComFunctions g_kept = {};
bool g_anyKept = false;
LONG g_keptGeneration = 0;
} // namespace

CComLibraries::CComLibraries() noexcept
{
    if (g_anyKept && g_keptGeneration == m_heldUse.Generation())
    {
        // Held since they were found: this call's use keeps them so.
        static_cast<CComFunctions&>(*this) = g_kept;
        return;
    }
    // Found by this call, with references of its own.
    m_heldUse.End();
    m_loadResult = FindFunctions();
    if (FAILED(m_loadResult))
    {
        return;
    }
    CSystemLibrary::WhileHeldStay([this](LONG generation) noexcept {
        if (CSystemLibrary::IsHeldAs(ESystemLibrary::Ole32, m_ole32->Module())
            && CSystemLibrary::IsHeldAs(ESystemLibrary::OleAut32, m_oleaut32->Module()))
        {
            g_kept = *this;
            g_keptGeneration = generation;
            g_anyKept = true;
        }
    });
}

HRESULT CComLibraries::FindFunctions() noexcept
{
    m_ole32.emplace(ESystemLibrary::Ole32);
    m_oleaut32.emplace(ESystemLibrary::OleAut32);
    // The first failure is the one reported; the lookups after it are not made.
    HRESULT hr = FAILED(m_ole32->LoadResult()) ? m_ole32->LoadResult() : m_oleaut32->LoadResult();
    auto find = [&hr](const CSystemLibrary& library, const char* name, auto*& function) {
        if (SUCCEEDED(hr))
        {
            hr = library.Find(name, function);
        }
    };
    find(*m_ole32, "CoInitialize", coInitialize);
    find(*m_ole32, "CoUninitialize", coUninitialize);
    find(*m_ole32, "CoCreateInstance", coCreateInstance);
    find(*m_ole32, "CoSetProxyBlanket", coSetProxyBlanket);
    find(*m_oleaut32, "SysAllocString", sysAllocString);
    find(*m_oleaut32, "SysFreeString", sysFreeString);
    find(*m_oleaut32, "VariantInit", variantInit);
    find(*m_oleaut32, "VariantClear", variantClear);
    find(*m_oleaut32, "VariantChangeType", variantChangeType);
    return hr;
}
