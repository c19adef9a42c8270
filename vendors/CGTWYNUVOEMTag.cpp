#include "CGTWYNUVOEMTag.h"

#include "FileState.h"
#include "NUVOEMVendorTable.h"
#include "TagCopy.h"
#include "TagString.h"

#include <iterator>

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
constexpr size_t kKeyCount = std::size(kKeys);

// Terminator included: one value contributes at most 33 characters.
constexpr DWORD kValueChars = 34;
using CValues = wchar_t[kKeyCount][kValueChars];

// The keys in order into values, up to the first missing or empty one;
// count gets how many were read. The profile functions give the empty
// default for a missing file, section or key; a read that failed is the
// answer, with count the keys read before it.
HRESULT ReadKeys(CValues& values, size_t& count) noexcept
{
    count = 0;
    while (count < kKeyCount)
    {
        // The value is cut to kValueChars - 1 and NUL-terminated.
        DWORD length = 0;
        const HRESULT read = ReadProfileText(kPartnerIniPath, kSection, kKeys[count], values[count], kValueChars, length);
        if (FAILED(read))
        {
            return read;
        }
        if (values[count++][0] == L'\0')
        {
            break;
        }
    }
    return S_OK;
}

// The folder WOW64 redirection makes a 32-bit process read, when it does.
void AppendRedirection(CNUVOEMStepText& detail) noexcept
{
    BOOL wow64 = FALSE;
    wchar_t folder[MAX_PATH] = L"";
    if (IsWow64Process(GetCurrentProcess(), &wow64) && wow64 && GetSystemWow64DirectoryW(folder, MAX_PATH) != 0)
    {
        detail.Append(L" (this 32-bit process reads it in ").Append(folder).Append(L")");
    }
}

void AppendFileStep(CNUVOEMStepText& source) noexcept
{
    source.Append(kPartnerIniPath);
}
// Why the key that ended the tag gave no value: the file missing (for
// the first key), the key set but empty, a UTF-16 file without a byte
// order mark (which the profile functions read as no section at all), or
// simply not set.
uint32_t NoValueReason(size_t key) noexcept
{
    if (key == 0 && GetFileAttributesW(kPartnerIniPath) == INVALID_FILE_ATTRIBUTES)
    {
        return NUVOEM_REASON_MISSING;
    }
    if (IsProfileKeySet(kPartnerIniPath, kSection, kKeys[key]))
    {
        return NUVOEM_REASON_EMPTY;
    }
    return key == 0 && LookAtEncoding(kPartnerIniPath) == ETextEncoding::Utf16WithoutMark ? NUVOEM_REASON_ENCODING
                                                                                          : NUVOEM_REASON_NO_TAG;
}

// The steps of one consistent read: each key read, and what it means for
// the tag; a read that failed after them.
void ReportKeys(const CNUVOEMTagSteps& steps, const CValues& values, size_t count, HRESULT read) noexcept
{
    if (!steps.IsListening())
    {
        return;
    }
    for (size_t key = 0; key < count; ++key)
    {
        const wchar_t* const value = values[key];
        const uint32_t reason = value[0] != L'\0' ? NUVOEM_REASON_FOUND : NoValueReason(key);
        steps.Report(S_OK, reason, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
            AppendFileStep(source);
            source.Append(L" [").Append(kSection).Append(L"] ").Append(kKeys[key]);
            if (reason == NUVOEM_REASON_FOUND)
            {
                detail.Append(L"set: \"").Append(value).Append(key + 1 == kKeyCount ? L"\"; the tag is all seven values" : L"\"");
                return;
            }
            detail.Append(reason == NUVOEM_REASON_EMPTY      ? L"set, but empty"
                          : reason == NUVOEM_REASON_ENCODING ? L"UTF-16 without a byte order mark, unread by the profile functions"
                                                             : L"not set");
            if (key > 0)
            {
                detail.Append(L": the tag is the ").AppendDecimal(static_cast<uint32_t>(key)).Append(L" value(s) before");
            }
            else if (reason == NUVOEM_REASON_MISSING)
            {
                detail.Append(L": the file is missing");
                AppendRedirection(detail);
                detail.Append(L"; no tag");
            }
            else
            {
                detail.Append(L": no tag");
            }
        });
    }
    if (FAILED(read))
    {
        steps.Report(read, NUVOEM_REASON_UNREADABLE, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
            AppendFileStep(source);
            detail.Append(L"there, but cannot be read: ").AppendSystemText(read);
        });
    }
}
} // namespace

HRESULT CGTWYNUVOEMTag::GetTag(wchar_t* buffer, uint32_t bufferChars)
{
    return Enter(buffer, bufferChars, [&]() -> HRESULT {
        // The seven profile reads each open the file again: the tag is one
        // version's only when the file stayed the same across them.
        CValues values;
        size_t count = 0;
        const HRESULT read = ReadWhileStill(kPartnerIniPath, [&](const CFileStamp&) { return ReadKeys(values, count); });
        if (read == kFileKeptChanging)
        {
            m_steps.Report(read, NUVOEM_REASON_CHANGED, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
                AppendFileStep(source);
                detail.Append(L"changed while read, ").AppendDecimal(kFileReads).Append(L" times: no tag");
            });
            return read;
        }
        ReportKeys(m_steps, values, count, read);
        if (FAILED(read))
        {
            return read;
        }
        CTagString tag;
        for (size_t key = 0; key < count && values[key][0] != L'\0'; ++key)
        {
            tag.Append(values[key]);
        }
        if (tag.Length() > bufferChars - 1)
        {
            m_steps.Report(S_OK, NUVOEM_REASON_CUT, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
                AppendFileStep(source);
                detail.Append(L"the tag of ").AppendDecimal(static_cast<uint32_t>(tag.Length()))
                    .Append(L" characters is cut at ").AppendDecimal(bufferChars - 1).Append(L", the buffer's room");
            });
        }
        // No tag: the caller's buffer keeps what it held.
        if (!tag.IsEmpty())
        {
            CopyTagTruncated(tag.Data(), tag.Length(), buffer, bufferChars);
        }
        return S_OK;
    });
}

HRESULT CreateGTWYNUVOEMTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps)
{
    return CreateNUVOEMVendorTag<CGTWYNUVOEMTag>(reader, steps);
}
