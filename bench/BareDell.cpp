// Dell's bare calls: COM and WMI (ole32, oleaut32).
#include "BareCalls.h"
#include "BareCopy.h"

#include <windows.h>
#include <wbemidl.h>

using Bare::CopyPadded;

namespace
{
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
    const HRESULT initialized = CoInitialize(nullptr);
    if (FAILED(initialized) && initialized != RPC_E_CHANGED_MODE)
    {
        return;
    }
    const BSTR namespacePath = SysAllocString(L"\\\\.\\root\\cimv2");
    const BSTR language = SysAllocString(L"WQL");
    const BSTR query = SysAllocString(L"select * from Win32_SystemEnclosure");

    IWbemLocator* locator = nullptr;
    IWbemServices* services = nullptr;
    IEnumWbemClassObject* enumerator = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                  reinterpret_cast<void**>(&locator));
    if (SUCCEEDED(hr))
    {
        hr = locator->ConnectServer(namespacePath, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &services);
    }
    if (SUCCEEDED(hr))
    {
        hr = CoSetProxyBlanket(services, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr,
                               RPC_C_AUTHN_LEVEL_CALL, RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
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
        VariantInit(&value);
        if (returned != 0)
        {
            hr = object->Get(L"SerialNumber", 0, &value, nullptr, nullptr);
            object->Release();
            if (SUCCEEDED(hr) && V_VT(&value) != VT_NULL && V_VT(&value) != VT_BSTR)
            {
                hr = VariantChangeType(&value, &value, 0, VT_BSTR);
            }
        }
        if (SUCCEEDED(hr))
        {
            CopyPadded(V_VT(&value) == VT_BSTR && V_BSTR(&value) != nullptr ? V_BSTR(&value) : L"",
                       buffer, bufferChars);
        }
        VariantClear(&value);
    }
    ReleaseIfSet(enumerator);
    ReleaseIfSet(services);
    ReleaseIfSet(locator);
    SysFreeString(query);
    SysFreeString(language);
    SysFreeString(namespacePath);
    if (initialized == S_OK || initialized == S_FALSE)
    {
        CoUninitialize();
    }
}
