/*
 * Turns a vendor code into a tag: finds the code's row, has its creator build a reader and lets
 * that reader fill the buffer. The buffer is checked before the code, and each refusal is reported
 * as a step, so no reader is created for a refused call. One guard around it all makes a thrown
 * error the returned HRESULT.
 */
#include "NUVOEMVendorTable.h"

#include "HResultError.h"

#include <cwchar>
#include <memory>

namespace
{
const wchar_t kBufferSource[] = L"the caller's buffer";
const wchar_t kVendorTableSource[] = L"the vendor table";

const CNUVOEMVendorRow* FindVendorRow(const CNUVOEMVendorRow* table, const wchar_t* vendorCode)
{
    if (vendorCode == nullptr)
    {
        return nullptr;
    }
    // The creator is tested before the code is compared, because the end row of the library's
    // table has a null code too.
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
    // Deleting null does nothing, so a creator that fails without writing a reader needs no
    // special case.
    ~CVendorTagOwner() { delete m_reader; }

private:
    CNUVOEMVendorTag* m_reader = nullptr;
};
} // namespace

HRESULT DispatchVendorTag(const CNUVOEMVendorRow* table, const wchar_t* vendorCode,
                          wchar_t* buffer, uint32_t bufferChars, CNUVOEMTagSteps steps) noexcept
{
    return GuardHResult([&]() -> HRESULT {
        const HRESULT checked = CheckTagBuffer(buffer, bufferChars);
        if (FAILED(checked))
        {
            // The lambda runs, if at all, before Report returns, so capturing locals by reference
            // is sound.
            steps.Report(checked, NUVOEM_REASON_REFUSED, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
                source.Append(kBufferSource);
                if (buffer == nullptr)
                {
                    detail.Append(L"null");
                }
                else
                {
                    detail.Append(L"holds ").AppendDecimal(bufferChars).Append(bufferChars == 1 ? L" character; at least " : L" characters; at least ")
                        .AppendDecimal(NUVOEM_MIN_TAG_CHARS).Append(L" are needed");
                }
            });
            return checked;
        }

        // An unknown code is a plain answer, not an error raised.
        const CNUVOEMVendorRow* const row = FindVendorRow(table, vendorCode);
        if (row == nullptr)
        {
            steps.Report(E_FAIL, NUVOEM_REASON_REFUSED, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
                source.Append(kVendorTableSource);
                if (vendorCode == nullptr)
                {
                    detail.Append(L"no vendor code given");
                }
                else
                {
                    detail.Append(L"\"").Append(vendorCode).Append(L"\" names no maker the library knows");
                }
            });
            return E_FAIL;
        }

        // Declared inside the guarded body, so the reader is destroyed before the result leaves,
        // even when GetTag throws.
        CVendorTagOwner reader;
        const HRESULT created = row->creator(reader.Put(), steps);
        if (FAILED(created))
        {
            return created;
        }
        // A creator that reports success but leaves no reader ends as E_POINTER through the guard,
        // instead of a call through null.
        if (reader.Get() == nullptr)
        {
            ThrowHResult(E_POINTER);
        }
        return reader.Get()->GetTag(buffer, bufferChars);
    });
}
