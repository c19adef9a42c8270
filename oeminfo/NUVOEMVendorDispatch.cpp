#include "NUVOEMVendorTable.h"

#include "HResultError.h"

#include <cwchar>
#include <memory>

namespace
{
const CNUVOEMVendorRow* FindVendorRow(const CNUVOEMVendorRow* table, const wchar_t* vendorCode)
{
    if (vendorCode == nullptr)
    {
        return nullptr;
    }
    for (const CNUVOEMVendorRow* row = table; row->creator != nullptr; ++row)
    {
        if (_wcsicmp(vendorCode, row->code) == 0)
        {
            return row;
        }
    }
    return nullptr;
}

// Owns the reader a creator writes into Put(); destroys it on every way out.
class CVendorTagOwner
{
public:
    CNUVOEMVendorTag** Put() noexcept { return &m_reader; }
    CNUVOEMVendorTag* Get() const noexcept { return m_reader; }
    ~CVendorTagOwner() { delete m_reader; }

private:
    CNUVOEMVendorTag* m_reader = nullptr;
};
} // namespace

HRESULT DispatchVendorTag(const CNUVOEMVendorRow* table, const wchar_t* vendorCode,
                          wchar_t* buffer, uint32_t bufferChars) noexcept
{
    return GuardHResult([&]() -> HRESULT {
        const HRESULT checked = CheckTagBuffer(buffer, bufferChars);
        if (FAILED(checked))
        {
            return checked;
        }

        // An unknown code is a plain answer, not an error raised.
        const CNUVOEMVendorRow* const row = FindVendorRow(table, vendorCode);
        if (row == nullptr)
        {
            return E_FAIL;
        }

        CVendorTagOwner reader;
        const HRESULT created = row->creator(reader.Put());
        if (FAILED(created))
        {
            return created;
        }
        if (reader.Get() == nullptr)
        {
            ThrowHResult(E_POINTER);
        }
        return reader.Get()->GetTag(buffer, bufferChars);
    });
}
