#include "CDELLNUVOEMTag.h"

#include "ComOwners.h"
#include "HResultError.h"
#include "NUVOEMTagSteps.h"
#include "NUVOEMVendorTable.h"
#include "SystemLibrary.h"
#include "TagCopy.h"

#include <wbemidl.h>
#include <wrl/client.h>

namespace
{
using Microsoft::WRL::ComPtr;

// A step of the connection or the query: done, or the service failed.
uint32_t Progress(HRESULT result) noexcept
{
    return SUCCEEDED(result) ? NUVOEM_REASON_DONE : NUVOEM_REASON_FAILED;
}

const wchar_t kWmiNamespacePath[] = L"\\\\.\\root\\cimv2";
const wchar_t kQueryLanguage[] = L"WQL";
const wchar_t kEnclosureQuery[] = L"select * from Win32_SystemEnclosure";
const wchar_t kSerialNumberProperty[] = L"SerialNumber";
const wchar_t kCoInitialize[] = L"CoInitialize";
const wchar_t kLocatorClass[] = L"WbemLocator";
const wchar_t kProxyBlanket[] = L"CoSetProxyBlanket";
const wchar_t kEnclosureClass[] = L"Win32_SystemEnclosure";

// The names of the types a property may come in, for the explanation.
const wchar_t* VariantTypeName(VARTYPE type) noexcept
{
    switch (type)
    {
    case VT_EMPTY: return L"VT_EMPTY";
    case VT_NULL: return L"VT_NULL";
    case VT_I2: return L"VT_I2";
    case VT_I4: return L"VT_I4";
    case VT_R4: return L"VT_R4";
    case VT_R8: return L"VT_R8";
    case VT_BSTR: return L"VT_BSTR";
    case VT_BOOL: return L"VT_BOOL";
    case VT_UI1: return L"VT_UI1";
    case VT_UI2: return L"VT_UI2";
    case VT_UI4: return L"VT_UI4";
    case VT_I8: return L"VT_I8";
    case VT_UI8: return L"VT_UI8";
    default: return (type & VT_ARRAY) != 0 ? L"an array" : L"another type";
    }
}
} // namespace

HRESULT CDELLNUVOEMTag::GetTag(wchar_t* buffer, uint32_t bufferChars)
{
    return Enter(buffer, bufferChars, [&] {
        // Referenced for this call; declared first, so released last.
        const CComLibraries com;
        if (FAILED(com.LoadResult()))
        {
            m_steps.Report(com.LoadResult(), NUVOEM_REASON_FAILED, [](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
                source.Append(CSystemLibrary::NameOf(ESystemLibrary::Ole32))
                    .Append(L", ")
                    .Append(CSystemLibrary::NameOf(ESystemLibrary::OleAut32));
                detail.Append(L"cannot be loaded, or lack a function");
            });
            return com.LoadResult();
        }

        const HRESULT initializeResult = com.coInitialize(nullptr);
        if (FAILED(initializeResult) && initializeResult != RPC_E_CHANGED_MODE)
        {
            m_steps.Report(kCoInitialize, initializeResult, NUVOEM_REASON_FAILED, L"COM cannot be used on this thread");
            return initializeResult;
        }
        m_steps.Report(kCoInitialize, initializeResult, NUVOEM_REASON_DONE,
                       initializeResult == RPC_E_CHANGED_MODE ? L"the thread is in the multithreaded apartment: used as it is"
                       : initializeResult == S_FALSE          ? L"COM was already initialised on this thread"
                                                              : L"COM initialised on this thread for this call");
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
                                         CTagString& value, bool& hasValue) const
{
    hasValue = false;
    // Declared in the order acquired: leaving the scope releases in the
    // reverse order, the enumerator, the services, the locator. Each
    // failing step's result is the answer.
    ComPtr<IWbemLocator> locator;
    ComPtr<IWbemServices> services;
    ComPtr<IEnumWbemClassObject> enumerator;
    HRESULT hr = Connect(com, locator, services);
    if (SUCCEEDED(hr))
    {
        hr = Query(com, services.Get(), query, enumerator);
    }
    if (SUCCEEDED(hr))
    {
        hr = ReadFirstObject(com, enumerator.Get(), property, value, hasValue);
    }
    return hr;
}

HRESULT CDELLNUVOEMTag::Connect(const CComLibraries& com, ComPtr<IWbemLocator>& locator,
                                ComPtr<IWbemServices>& services) const
{
    // WMI takes its strings as BSTRs.
    const CBstrOwner namespacePath(com, kWmiNamespacePath);
    if (!namespacePath)
    {
        // Out of memory: not an outcome of the query, so raised.
        ThrowHResult(E_OUTOFMEMORY);
    }
    HRESULT hr = com.coCreateInstance(__uuidof(WbemLocator), nullptr, CLSCTX_INPROC_SERVER, __uuidof(IWbemLocator),
                                      reinterpret_cast<void**>(locator.ReleaseAndGetAddressOf()));
    m_steps.Report(kLocatorClass, hr, Progress(hr), SUCCEEDED(hr) ? L"created" : L"cannot be created: no WMI service here");
    if (FAILED(hr))
    {
        return hr;
    }
    hr = locator->ConnectServer(namespacePath.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                services.ReleaseAndGetAddressOf());
    m_steps.Report(kWmiNamespacePath, hr, Progress(hr), SUCCEEDED(hr) ? L"connected" : L"cannot be connected to");
    if (FAILED(hr))
    {
        return hr;
    }
    // Only the blanket of this proxy is set; the process's own COM security
    // stays as the host left it.
    hr = com.coSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                               RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
    m_steps.Report(kProxyBlanket, hr, Progress(hr), SUCCEEDED(hr) ? L"set on the connection" : L"the connection's security cannot be set");
    return hr;
}

HRESULT CDELLNUVOEMTag::Query(const CComLibraries& com, IWbemServices* services, const wchar_t* query,
                              ComPtr<IEnumWbemClassObject>& enumerator) const
{
    const CBstrOwner language(com, kQueryLanguage);
    const CBstrOwner queryText(com, query);
    if (!language || !queryText)
    {
        ThrowHResult(E_OUTOFMEMORY);
    }
    const HRESULT hr = services->ExecQuery(language.Get(), queryText.Get(), WBEM_FLAG_FORWARD_ONLY, nullptr,
                                           enumerator.ReleaseAndGetAddressOf());
    m_steps.Report(query, hr, Progress(hr), SUCCEEDED(hr) ? L"run" : L"the query failed");
    return hr;
}

HRESULT CDELLNUVOEMTag::ReadFirstObject(const CComLibraries& com, IEnumWbemClassObject* enumerator,
                                        const wchar_t* property, CTagString& value, bool& hasValue) const
{
    // The class object goes right after its property is read, before the
    // value. A call that failed is the answer, whatever it returned; only a
    // call that worked and returned none is no object.
    CVariantOwner propertyValue(com);
    ComPtr<IWbemClassObject> classObject;
    ULONG returned = 0;
    const HRESULT next = enumerator->Next(WBEM_NO_WAIT, 1, classObject.ReleaseAndGetAddressOf(), &returned);
    if (FAILED(next))
    {
        m_steps.Report(kEnclosureClass, next, NUVOEM_REASON_FAILED, L"the enumeration failed");
        return next;
    }
    if (returned == 0)
    {
        m_steps.Report(kEnclosureClass, S_OK, NUVOEM_REASON_MISSING, L"no object: no value, so the tag is empty");
        return S_OK;
    }
    m_steps.Report(kEnclosureClass, S_OK, NUVOEM_REASON_DONE, L"an object came");

    HRESULT hr = classObject->Get(property, 0, propertyValue.Get(), nullptr, nullptr);
    classObject.Reset();
    if (FAILED(hr))
    {
        const bool notFound = hr == static_cast<HRESULT>(WBEM_E_NOT_FOUND);
        ReportProperty(property, hr, notFound ? NUVOEM_REASON_MISSING : NUVOEM_REASON_UNREADABLE, notFound ? L"not found: this WMI has no such property"
                                                            : L"cannot be read");
        return hr;
    }
    VARIANT* const variant = propertyValue.Get();
    const VARTYPE type = V_VT(variant);
    if (V_VT(variant) != VT_NULL && V_VT(variant) != VT_BSTR)
    {
        hr = com.variantChangeType(variant, variant, 0, VT_BSTR);
        if (FAILED(hr))
        {
            ReportProperty(property, hr, NUVOEM_REASON_UNREADABLE, VariantTypeName(type), L", which does not convert to a string");
            return hr;
        }
    }
    // VT_NULL, and a VT_BSTR without a string, are no value.
    if (V_VT(variant) == VT_BSTR && V_BSTR(variant) != nullptr)
    {
        value.Append(V_BSTR(variant));
        hasValue = true;
    }
    ReportProperty(property, S_OK, hasValue ? NUVOEM_REASON_FOUND : NUVOEM_REASON_NO_TAG, VariantTypeName(type), hasValue ? L": the tag is its text" : L": no value, so the tag is empty");
    return S_OK;
}

void CDELLNUVOEMTag::ReportProperty(const wchar_t* property, HRESULT result, uint32_t reason, const wchar_t* what,
                                    const wchar_t* why) const noexcept
{
    m_steps.Report(result, reason, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        source.Append(kEnclosureClass).Append(L".").Append(property);
        detail.Append(what).Append(why);
    });
}

HRESULT CreateDELLNUVOEMTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps)
{
    return CreateNUVOEMVendorTag<CDELLNUVOEMTag>(reader, steps);
}
