#include "CDELLNUVOEMTag.h"

#include "ComOwners.h"
#include "oeminfo/HResultError.h"

#include <wbemidl.h>

namespace
{
const wchar_t kWmiNamespacePath[] = L"\\\\.\\root\\cimv2";
const wchar_t kQueryLanguage[] = L"WQL";
const wchar_t kEnclosureQuery[] = L"select * from Win32_SystemEnclosure";
const wchar_t kSerialNumberProperty[] = L"SerialNumber";
} // namespace

HRESULT CDELLNUVOEMTag::GetTag(wchar_t* buffer, uint32_t bufferChars)
{
    return GuardHResult([&] {
        CheckTagBuffer(buffer, bufferChars);

        const HRESULT initializeResult = CoInitialize(nullptr);
        if (FAILED(initializeResult) && initializeResult != RPC_E_CHANGED_MODE)
        {
            return initializeResult;
        }
        // Declared before anything that may throw, so that every way out of
        // the query stage balances this call's own initialisation.
        const CCoUninitializeOwner uninitialize(initializeResult);

        std::optional<std::wstring> serialNumber;
        // Its failure is the result as it stands, returned rather than
        // raised again: a raise costs a second unwinding of the stack.
        const HRESULT queried = QueryWmiProperty(kEnclosureQuery, kSerialNumberProperty, serialNumber);
        if (FAILED(queried))
        {
            return queried;
        }
        // Written only now, so that every failure leaves the buffer as it was.
        CopyTagPadded(serialNumber ? serialNumber->c_str() : L"", buffer, bufferChars);
        return S_OK;
    });
}

HRESULT CDELLNUVOEMTag::QueryWmiProperty(const wchar_t* query, const wchar_t* property,
                                         std::optional<std::wstring>& value) noexcept
{
    return GuardHResult([&] {
        // WMI takes its strings as BSTRs.
        const CBstrOwner namespacePath(kWmiNamespacePath);
        const CBstrOwner language(kQueryLanguage);
        const CBstrOwner queryText(query);
        if (!namespacePath || !language || !queryText)
        {
            ThrowHResult(E_OUTOFMEMORY);
        }

        // Declared in the order acquired: leaving the scope releases in the
        // reverse order, the value, the class object, the enumerator, the
        // services, the locator. The class object goes early, right after
        // its property is read.
        CComPtrT<IWbemLocator> locator;
        CComPtrT<IWbemServices> services;
        CComPtrT<IEnumWbemClassObject> enumerator;
        CComPtrT<IWbemClassObject> classObject;
        CVariantOwner propertyValue;

        ThrowIfFailed(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER,
                                       IID_IWbemLocator,
                                       reinterpret_cast<void**>(locator.Put())));
        ThrowIfFailed(locator->ConnectServer(namespacePath.Get(), nullptr, nullptr, nullptr, 0,
                                             nullptr, nullptr, services.Put()));
        // Only the blanket of this proxy is set; the process's own COM
        // security stays as the host left it.
        ThrowIfFailed(CoSetProxyBlanket(services.Get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE,
                                        nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE));
        ThrowIfFailed(services->ExecQuery(language.Get(), queryText.Get(), WBEM_FLAG_FORWARD_ONLY,
                                          nullptr, enumerator.Put()));

        // Only the count tells whether an object came: a failed call that
        // returned none is simply no object.
        ULONG returned = 0;
        enumerator->Next(WBEM_NO_WAIT, 1, classObject.Put(), &returned);

        std::optional<std::wstring> found;
        if (returned != 0)
        {
            const HRESULT getResult =
                classObject->Get(property, 0, propertyValue.Get(), nullptr, nullptr);
            classObject.Reset();
            ThrowIfFailed(getResult);

            VARIANT* const variant = propertyValue.Get();
            if (V_VT(variant) != VT_NULL && V_VT(variant) != VT_BSTR)
            {
                ThrowIfFailed(VariantChangeType(variant, variant, 0, VT_BSTR));
            }
            // VT_NULL, and a VT_BSTR without a string, are no value.
            if (V_VT(variant) == VT_BSTR && V_BSTR(variant) != nullptr)
            {
                found = std::wstring(V_BSTR(variant));
            }
        }
        value = std::move(found);
        return S_OK;
    });
}
