#include "NUVOEMTagSteps.h"

#include "NumberText.h"
#include "TagCopy.h"

#include <windows.h>

#include <algorithm>
#include <cwchar>

CNUVOEMStepText& CNUVOEMStepText::Append(const wchar_t* text) noexcept
{
    if (text != nullptr)
    {
        const std::size_t length = std::wcslen(text);
        // m_length stays below m_chars, so room is at least 1 for the terminator. With 8
        // characters and 5 used, room is 3: a text of 4 adds 2 and m_length becomes 7.
        const std::size_t room = m_chars - m_length;
        CopyTagTruncated(text, length, m_text + m_length, static_cast<uint32_t>(room));
        m_length += std::min(length, room - 1);
    }
    return *this;
}

CNUVOEMStepText& CNUVOEMStepText::AppendAscii(const char* text) noexcept
{
    for (; text != nullptr && *text != '\0' && m_length + 1 < m_chars; ++text)
    {
        m_text[m_length++] = static_cast<wchar_t>(static_cast<unsigned char>(*text));
    }
    m_text[m_length] = L'\0';
    return *this;
}

CNUVOEMStepText& CNUVOEMStepText::AppendDecimal(uint32_t value) noexcept
{
    wchar_t text[kMaxDecimalDigits + 1];
    text[WriteDecimalDigits(value, text)] = L'\0';
    return Append(text);
}

CNUVOEMStepText& CNUVOEMStepText::AppendSigned(int32_t value) noexcept
{
    if (value < 0)
    {
        Append(L"-");
        // Negated as unsigned, because the lowest int32_t has no positive counterpart: -2147483648
        // gives 2147483648 here.
        return AppendDecimal(0u - static_cast<uint32_t>(value));
    }
    return AppendDecimal(static_cast<uint32_t>(value));
}

CNUVOEMStepText& CNUVOEMStepText::AppendHex(uint32_t value, std::size_t digits) noexcept
{
    wchar_t text[11] = L"0x";
    std::size_t count = 8;
    // Drops leading zeros down to the digits asked for: 0x1A3 with digits 2 stops at count 3 and
    // gives 0x1A3.
    while (count > digits && ((value >> ((count - 1) * 4)) & 0xF) == 0)
    {
        --count;
    }
    WriteHexDigits(value, count, text + 2);
    text[2 + count] = L'\0';
    return Append(text);
}

CNUVOEMStepText& CNUVOEMStepText::AppendSystemText(HRESULT result) noexcept
{
    if (result == S_OK)
    {
        return *this;
    }
    wchar_t text[NUVOEM_EXPLAIN_DETAIL_CHARS] = L"";
    DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                  static_cast<DWORD>(result), 0, text, NUVOEM_EXPLAIN_DETAIL_CHARS, nullptr);
    // Without inserts the system's texts keep their placeholders ("Bad EXE
    // format for %1"): each goes, with the blank before it.
    DWORD kept = 0;
    for (DWORD at = 0; at < length; ++at)
    {
        if (text[at] == L'%' && at + 1 < length && text[at + 1] >= L'1' && text[at + 1] <= L'9')
        {
            for (++at; at + 1 < length && text[at + 1] >= L'0' && text[at + 1] <= L'9';)
            {
                ++at;
            }
            // An insert's format, as in %1!s!.
            if (at + 1 < length && text[at + 1] == L'!')
            {
                for (++at; at + 1 < length && text[at + 1] != L'!';)
                {
                    ++at;
                }
                ++at;
            }
            while (kept > 0 && text[kept - 1] == L' ')
            {
                --kept;
            }
            continue;
        }
        text[kept++] = text[at];
    }
    length = kept;
    text[length] = L'\0';
    // The system's texts end in a line end, often after a full stop.
    while (length > 0 && (text[length - 1] == L'\r' || text[length - 1] == L'\n' || text[length - 1] == L' '
                          || text[length - 1] == L'.'))
    {
        text[--length] = L'\0';
    }
    if (length == 0)
    {
        return Append(L"error ").AppendHex(static_cast<uint32_t>(result));
    }
    return Append(text);
}

void CNUVOEMTagSteps::Write(const wchar_t* source, HRESULT result, uint32_t reason, const wchar_t* detail) const noexcept
{
    Report(result, reason, [&](CNUVOEMStepText& sourceText, CNUVOEMStepText& detailText) {
        sourceText.Append(source);
        detailText.Append(detail);
    });
}
