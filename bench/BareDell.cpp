// Dell's bare calls: COM and WMI (ole32, oleaut32, through BareImport.h).
#include "BareCalls.h"
#include "BareCopy.h"
#include "BareImport.h"

#include <windows.h>
#include <wbemidl.h>

using Bare::CopyPadded;

namespace
{
// These names stay at namespace scope because the lambda in BARE_API captures nothing and could
// not use a local array.
const wchar_t kOle32[] = L"ole32.dll";
const wchar_t kOleAut32[] = L"oleaut32.dll";

template <class TInterface>
void ReleaseIfSet(TInterface* object)
{
    if (object != nullptr)
    {
        object->Release();
    }
}
} // namespace

void BareDellCalls(wchar_t* buffer, uint32_t bufferChars)
{
    // S_OK and S_FALSE both take a reference that the end of the function returns;
    // RPC_E_CHANGED_MODE takes none, yet the thread can go on using COM.
    const HRESULT initialized = BARE_API(kOle32, CoInitialize)(nullptr);
    if (FAILED(initialized) && initialized != RPC_E_CHANGED_MODE)
    {
        return;
    }
    // The WMI methods take BSTRs, which carry their length in front of the text, so plain literals
    // would not do. All three are freed at the end, whichever step fails.
    const BSTR namespacePath = BARE_API(kOleAut32, SysAllocString)(L"\\\\.\\root\\cimv2");
    const BSTR language = BARE_API(kOleAut32, SysAllocString)(L"WQL");
    const BSTR query = BARE_API(kOleAut32, SysAllocString)(L"select * from Win32_SystemEnclosure");

    IWbemLocator* locator = nullptr;
    IWbemServices* services = nullptr;
    IEnumWbemClassObject* enumerator = nullptr;
    // From here hr carries the outcome: each step runs only if the one before succeeded, and a
    // failure falls through to the cleanup.
    HRESULT hr = BARE_API(kOle32, CoCreateInstance)(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                                    IID_IWbemLocator, reinterpret_cast<void**>(&locator));
    if (SUCCEEDED(hr))
    {
        hr = locator->ConnectServer(namespacePath, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
    }
    if (SUCCEEDED(hr))
    {
        hr = BARE_API(kOle32, CoSetProxyBlanket)(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                                                 RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr,
                                                 EOAC_NONE);
    }
    if (SUCCEEDED(hr))
    {
        hr = services->ExecQuery(language, query, WBEM_FLAG_FORWARD_ONLY, nullptr, &enumerator);
    }
    if (SUCCEEDED(hr))
    {
        IWbemClassObject* object = nullptr;
        ULONG returned = 0;
        enumerator->Next(WBEM_NO_WAIT, 1, &object, &returned);
        VARIANT value;
        // Sets VT_EMPTY, so the type test and VariantClear below are valid even when no enclosure
        // was returned.
        BARE_API(kOleAut32, VariantInit)(&value);
        if (returned != 0)
        {
            hr = object->Get(L"SerialNumber", 0, &value, nullptr, nullptr);
            object->Release();
            if (SUCCEEDED(hr) && V_VT(&value) != VT_NULL && V_VT(&value) != VT_BSTR)
            {
                hr = BARE_API(kOleAut32, VariantChangeType)(&value, &value, 0, VT_BSTR);
            }
        }
        // A failed Get or conversion leaves the buffer alone, while a missing enclosure or a null
        // serial number fills it with NULs.
        if (SUCCEEDED(hr))
        {
            CopyPadded(V_VT(&value) == VT_BSTR && V_BSTR(&value) != nullptr ? V_BSTR(&value) : L"",
                       buffer, bufferChars);
        }
        BARE_API(kOleAut32, VariantClear)(&value);
    }
    // The interfaces go first, while COM is still initialized and, in the load-on-first-use build,
    // through libraries that are never unloaded.
    ReleaseIfSet(enumerator);
    ReleaseIfSet(services);
    ReleaseIfSet(locator);
    BARE_API(kOleAut32, SysFreeString)(query);
    BARE_API(kOleAut32, SysFreeString)(language);
    BARE_API(kOleAut32, SysFreeString)(namespacePath);
    if (initialized == S_OK || initialized == S_FALSE)
    {
        BARE_API(kOle32, CoUninitialize)();
    }
}
