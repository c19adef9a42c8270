#include "CGTWYNUVOEMTag.h"

#include "HResultError.h"
#include "NUVOEMVendorTable.h"
#include "TagCopy.h"
#include "TagString.h"

namespace
{
// A fixed path, not the running system's Windows folder: this is where the
// maker puts the file. On 64-bit Windows the system redirects a 32-bit
// process's reads of C:\windows\system32 to SysWOW64.
const wchar_t kPartnerIniPath[] = L"C:\\windows\\system32\\partner.ini";
const wchar_t kSection[] = L"General";

// Read in this order; the first missing or empty value ends the tag.
const wchar_t* const kKeys[] = {
    L"Mfg", L"Model", L"Year", L"Quarter", L"SystemType", L"Channel", L"Language",
};

// Terminator included: one value contributes at most 33 characters.
constexpr DWORD kValueChars = 34;
} // namespace

HRESULT CGTWYNUVOEMTag::GetTag(wchar_t* buffer, uint32_t bufferChars)
{
    return GuardHResult([&]() -> HRESULT {
        const HRESULT checked = CheckTagBuffer(buffer, bufferChars);
        if (FAILED(checked))
        {
            return checked;
        }

        CTagString tag;
        uint32_t position = 0;
        for (const wchar_t* key : kKeys)
        {
            // A missing file, section or key leaves the empty default. The
            // count returned is not needed: the value is cut to
            // kValueChars - 1 and NUL-terminated either way.
            wchar_t value[kValueChars] = {};
            GetPrivateProfileStringW(kSection, key, L"", value, kValueChars, kPartnerIniPath);
            ReportKey(key, value, ++position);
            if (value[0] == L'\0')
            {
                break;
            }
            tag.Append(value);
        }

        // No tag: the caller's buffer keeps what it held.
        if (tag.IsEmpty())
        {
            return S_OK;
        }
        CopyTagTruncated(tag.Data(), tag.Length(), buffer, bufferChars);
        return S_OK;
    });
}

void CGTWYNUVOEMTag::ReportKey(const wchar_t* key, const wchar_t* value, uint32_t position) const noexcept
{
    m_steps.Report(S_OK, [&](CNUVOEMStepSource& source, CNUVOEMStepDetail& detail) {
        source.Append(kPartnerIniPath).Append(L" [").Append(kSection).Append(L"] ").Append(key);
        const bool last = position == sizeof kKeys / sizeof kKeys[0];
        if (value[0] != L'\0')
        {
            detail.Append(L"set: \"").Append(value).Append(last ? L"\"; the tag is all seven values" : L"\"");
        }
        else if (position > 1)
        {
            detail.Append(L"not set: the tag is the ").AppendDecimal(position - 1).Append(L" value(s) before");
        }
        else
        {
            detail.Append(GetFileAttributesW(kPartnerIniPath) == INVALID_FILE_ATTRIBUTES
                              ? L"not set: the file is missing; no tag"
                              : L"not set: no tag");
        }
    });
}

HRESULT CreateGTWYNUVOEMTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps)
{
    return CreateNUVOEMVendorTag<CGTWYNUVOEMTag>(reader, steps);
}
