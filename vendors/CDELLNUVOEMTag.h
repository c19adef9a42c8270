// Vendor code "001" (Dell): the serial number of the system enclosure, read
// through the local WMI service.
#pragma once

#include "NUVOEMVendorTag.h"
#include "TagString.h"

#include <wbemidl.h>
#include <wrl/client.h>

class CComLibraries;

class CDELLNUVOEMTag : public CNUVOEMVendorTag
{
public:
    using CNUVOEMVendorTag::CNUVOEMVendorTag;

    // Initialises COM on the calling thread for the length of the call (or
    // works in the multithreaded apartment the thread already belongs to).
    // No value in WMI gives S_OK and an empty tag.
    HRESULT GetTag(wchar_t* buffer, uint32_t bufferChars) override;

private:
    // Runs one WQL query in root\cimv2 and reads one property of the first
    // object it returns into value (appended; hasValue tells whether there
    // was one). S_OK with no value when there is no object or the property
    // is null; otherwise the failing step's result. COM must be usable on
    // the thread.
    HRESULT QueryWmiProperty(const CComLibraries& com, const wchar_t* query, const wchar_t* property,
                             CTagString& value, bool& hasValue) const;

    // The query's three steps: connect to root\cimv2, run the query, read
    // the property of its first object.
    HRESULT Connect(const CComLibraries& com, Microsoft::WRL::ComPtr<IWbemLocator>& locator,
                    Microsoft::WRL::ComPtr<IWbemServices>& services) const;
    HRESULT Query(const CComLibraries& com, IWbemServices* services, const wchar_t* query,
                  Microsoft::WRL::ComPtr<IEnumWbemClassObject>& enumerator) const;
    HRESULT ReadFirstObject(const CComLibraries& com, IEnumWbemClassObject* enumerator, const wchar_t* property,
                            CTagString& value, bool& hasValue) const;

    // The step that reads the enclosure's property: its type, and what it means.
    void ReportProperty(const wchar_t* property, HRESULT result, uint32_t reason, const wchar_t* what,
                        const wchar_t* why = L"") const noexcept;
};
