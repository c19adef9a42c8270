#include "CDELLNUVOEMTag.h"

#include "ComOwners.h"
#include "oeminfo/HResultError.h"

#include <wbemidl.h>
#include <wrl/client.h>

namespace
{
using Microsoft::WRL::ComPtr;

const wchar_t kWmiNamespacePath[] = L"\\\\.\\root\\cimv2";
const wchar_t kQueryLanguage[] = L"WQL";
const wchar_t kEnclosureQuery[] = L"select * from Win32_SystemEnclosure";
const wchar_t kSerialNumberProperty[] = L"SerialNumber";
} // namespace

HRESULT CDELLNUVOEMTag::GetTag(wchar_t* buffer, uint32_t bufferChars)
{
    return GuardHResult([&] {
        const HRESULT checked = CheckTagBuffer(buffer, bufferChars);
        if (FAILED(checked))
        {
            return checked;
        }

        // Referenced for this call; declared first, so released last.
        const CComLibraries com;
        if (FAILED(com.LoadResult()))
        {
            return com.LoadResult();
        }

        const HRESULT initializeResult = com.coInitialize(nullptr);
        if (FAILED(initializeResult) && initializeResult != RPC_E_CHANGED_MODE)
        {
            return initializeResult;
        }
        // Declared before anything that may throw, so that every way out of
        // the query stage balances this call's own initialisation.
        const CCoUninitializeOwner uninitialize(com, initializeResult);

        CTagString serialNumber;
        bool hasValue = false;
        const HRESULT queried = QueryWmiProperty(com, kEnclosureQuery, kSerialNumberProperty, serialNumber, hasValue);
        if (FAILED(queried))
        {
            return queried;
        }
        // Written only now, so that every failure leaves the buffer as it was.
        CopyTagPadded(hasValue ? serialNumber.Data() : L"", buffer, bufferChars);
        return S_OK;
    });
}

HRESULT CDELLNUVOEMTag::QueryWmiProperty(const CComLibraries& com, const wchar_t* query, const wchar_t* property,
                                         CTagString& value, bool& hasValue)
{
    hasValue = false;
    // WMI takes its strings as BSTRs.
    const CBstrOwner namespacePath(com, kWmiNamespacePath);
    const CBstrOwner language(com, kQueryLanguage);
    const CBstrOwner queryText(com, query);
    if (!namespacePath || !language || !queryText)
    {
        // Out of memory: not an outcome of the query, so raised.
        ThrowHResult(E_OUTOFMEMORY);
    }

    // Declared in the order acquired: leaving the scope releases in the
    // reverse order, the value, the class object, the enumerator, the
    // services, the locator. The class object goes early, right after its
    // property is read. Each failing step's result is the answer.
    ComPtr<IWbemLocator> locator;
    ComPtr<IWbemServices> services;
    ComPtr<IEnumWbemClassObject> enumerator;
    ComPtr<IWbemClassObject> classObject;
    CVariantOwner propertyValue(com);

    HRESULT hr = com.coCreateInstance(__uuidof(WbemLocator), nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWbemLocator),
                                      reinterpret_cast<void**>(locator.ReleaseAndGetAddressOf()));
    if (FAILED(hr))
    {
        return hr;
    }
    hr = locator->ConnectServer(namespacePath.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                services.ReleaseAndGetAddressOf());
    if (FAILED(hr))
    {
        return hr;
    }
    // Only the blanket of this proxy is set; the process's own COM security
    // stays as the host left it.
    hr = com.coSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                               RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    if (FAILED(hr))
    {
        return hr;
    }
    hr = services->ExecQuery(language.Get(), queryText.Get(), WBEM_FLAG_FORWARD_ONLY, nullptr,
                             enumerator.ReleaseAndGetAddressOf());
    if (FAILED(hr))
    {
        return hr;
    }

    // Only the count tells whether an object came: a failed call that
    // returned none is simply no object.
    ULONG returned = 0;
    enumerator->Next(WBEM_NO_WAIT, 1, classObject.ReleaseAndGetAddressOf(), &returned);
    if (returned == 0)
    {
        return S_OK;
    }

    hr = classObject->Get(property, 0, propertyValue.Get(), nullptr, nullptr);
    classObject.Reset();
    if (FAILED(hr))
    {
        return hr;
    }
    VARIANT* const variant = propertyValue.Get();
    if (V_VT(variant) != VT_NULL && V_VT(variant) != VT_BSTR)
    {
        hr = com.variantChangeType(variant, variant, 0, VT_BSTR);
        if (FAILED(hr))
        {
            return hr;
        }
    }
    // VT_NULL, and a VT_BSTR without a string, are no value.
    if (V_VT(variant) == VT_BSTR && V_BSTR(variant) != nullptr)
    {
        value.Append(V_BSTR(variant));
        hasValue = true;
    }
    return S_OK;
}
