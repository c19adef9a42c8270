// What a reader tells of the sources it tries, for a host that asks why a
// PC has no tag. A plain GetOEMVendorTag hands its reader no sink: every
// report is then one null test, and nothing is formatted or allocated.
#pragma once

#include "nuvoem.h"

#include <cstddef>
#include <cstdint>

// A fixed, NUL-terminated text of at most TChars - 1 characters; what does
// not fit is cut. Only built while someone is listening.
template <std::size_t TChars>
class CNUVOEMStepText
{
public:
    CNUVOEMStepText() noexcept { m_text[0] = L'\0'; }

    const wchar_t* Get() const noexcept { return m_text; }

    CNUVOEMStepText& Append(const wchar_t* text) noexcept
    {
        for (; text != nullptr && *text != L'\0' && m_length + 1 < TChars; ++text)
        {
            m_text[m_length++] = *text;
        }
        m_text[m_length] = L'\0';
        return *this;
    }

    // An export name, or other text of the ASCII range.
    CNUVOEMStepText& AppendAscii(const char* text) noexcept
    {
        for (; text != nullptr && *text != '\0' && m_length + 1 < TChars; ++text)
        {
            m_text[m_length++] = static_cast<wchar_t>(static_cast<unsigned char>(*text));
        }
        m_text[m_length] = L'\0';
        return *this;
    }

    CNUVOEMStepText& AppendDecimal(uint32_t value) noexcept
    {
        wchar_t digits[11];
        std::size_t count = 0;
        do
        {
            digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
            value /= 10;
        } while (value != 0);
        wchar_t text[11];
        for (std::size_t i = 0; i < count; ++i)
        {
            text[i] = digits[count - 1 - i];
        }
        text[count] = L'\0';
        return Append(text);
    }

    CNUVOEMStepText& AppendSigned(int32_t value) noexcept
    {
        if (value < 0)
        {
            Append(L"-");
            return AppendDecimal(0u - static_cast<uint32_t>(value));
        }
        return AppendDecimal(static_cast<uint32_t>(value));
    }

    // 0x and at least `digits` upper-case hexadecimal digits.
    CNUVOEMStepText& AppendHex(uint32_t value, std::size_t digits = 8) noexcept
    {
        static const wchar_t kHexDigits[] = L"0123456789ABCDEF";
        wchar_t text[11] = L"0x";
        std::size_t count = 8;
        while (count > digits && ((value >> ((count - 1) * 4)) & 0xF) == 0)
        {
            --count;
        }
        for (std::size_t i = 0; i < count; ++i)
        {
            text[2 + i] = kHexDigits[(value >> ((count - 1 - i) * 4)) & 0xF];
        }
        text[2 + count] = L'\0';
        return Append(text);
    }

private:
    wchar_t m_text[TChars];
    std::size_t m_length = 0;
};

using CNUVOEMStepSource = CNUVOEMStepText<NUVOEM_EXPLAIN_SOURCE_CHARS>;
using CNUVOEMStepDetail = CNUVOEMStepText<NUVOEM_EXPLAIN_DETAIL_CHARS>;

// The one narrow interface a reader reports through: the source tried (a
// library, a file's full path, a profile section and key, a WMI object),
// what it answered, and why, in plain words.
class INUVOEMTagSteps
{
public:
    virtual void Step(const wchar_t* source, HRESULT result, const wchar_t* detail) noexcept = 0;

protected:
    ~INUVOEMTagSteps() = default;
};

// What a reader holds: a sink or nothing. Report formats only when a sink
// is there, so the texts of a report cost nothing on a plain call.
class CNUVOEMTagSteps
{
public:
    explicit CNUVOEMTagSteps(INUVOEMTagSteps* sink = nullptr) noexcept : m_sink(sink) {}

    bool IsListening() const noexcept { return m_sink != nullptr; }

    void Report(const wchar_t* source, HRESULT result, const wchar_t* detail) const noexcept
    {
        if (m_sink != nullptr)
        {
            m_sink->Step(source, result, detail);
        }
    }

    // describe(source, detail) fills both texts; it runs only when a sink
    // is there.
    template <class TDescribe>
    void Report(HRESULT result, TDescribe&& describe) const noexcept
    {
        if (m_sink != nullptr)
        {
            Describe(result, describe);
        }
    }

private:
    // Out of line: the texts' arrays then take no room in a plain call's frame.
    template <class TDescribe>
    [[gnu::noinline]] void Describe(HRESULT result, TDescribe& describe) const noexcept
    {
        CNUVOEMStepSource source;
        CNUVOEMStepDetail detail;
        describe(source, detail);
        m_sink->Step(source.Get(), result, detail.Get());
    }

    INUVOEMTagSteps* m_sink;
};
