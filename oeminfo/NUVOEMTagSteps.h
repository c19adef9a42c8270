// What a reader tells of the sources it tries, for a host that asks why a
// PC has no tag. A plain GetOEMVendorTag hands its reader no sink: every
// report is then one null test, and nothing is formatted or allocated.
#pragma once

#include "nuvoem.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// A fixed, NUL-terminated text of at most its capacity less one
// characters; what does not fit is cut. Only built while someone is
// listening; the appends are out of line, so that the many places that
// tell a step share one copy of them.
class CNUVOEMStepText
{
public:
    CNUVOEMStepText(const CNUVOEMStepText&) = delete;
    CNUVOEMStepText& operator=(const CNUVOEMStepText&) = delete;

    const wchar_t* Get() const noexcept { return m_text; }

    CNUVOEMStepText& Append(const wchar_t* text) noexcept;
    // An export name, or other text of the ASCII range.
    CNUVOEMStepText& AppendAscii(const char* text) noexcept;
    CNUVOEMStepText& AppendDecimal(uint32_t value) noexcept;
    CNUVOEMStepText& AppendSigned(int32_t value) noexcept;
    // 0x and at least `digits` upper-case hexadecimal digits.
    CNUVOEMStepText& AppendHex(uint32_t value, std::size_t digits = 8) noexcept;
    // The system's text for result (FormatMessage), or its number when
    // the system has none; nothing for S_OK.
    CNUVOEMStepText& AppendSystemText(HRESULT result) noexcept;

    // Writes into text, which it starts empty; the array outlives it.
    template <std::size_t TChars>
    explicit CNUVOEMStepText(wchar_t (&text)[TChars]) noexcept : m_text(text), m_chars(TChars)
    {
        static_assert(TChars > 0, "room for the terminator");
        m_text[0] = L'\0';
    }

private:
    wchar_t* const m_text;
    const std::size_t m_chars;
    std::size_t m_length = 0;
};

// The one narrow interface a reader reports through: the source tried (a
// library, a file's full path, a profile section and key, a WMI object),
// what it answered, why as a reason code (NUVOEM_REASON_), and why in
// plain words.
class INUVOEMTagSteps
{
public:
    virtual void Step(const wchar_t* source, HRESULT result, uint32_t reason, const wchar_t* detail) noexcept = 0;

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

    void Report(const wchar_t* source, HRESULT result, uint32_t reason, const wchar_t* detail) const noexcept
    {
        if (m_sink != nullptr)
        {
            m_sink->Step(source, result, reason, detail);
        }
    }

    // describe(source, detail) fills both texts; it runs only when a sink
    // is there.
    template <class TDescribe>
    void Report(HRESULT result, uint32_t reason, TDescribe&& describe) const noexcept
    {
        if (m_sink != nullptr)
        {
            Describe(result, reason, &CallDescribe<TDescribe>, &describe);
        }
    }

private:
    using DescribeFunction = void (*)(void* describe, CNUVOEMStepText& source, CNUVOEMStepText& detail);

    template <class TDescribe>
    static void CallDescribe(void* describe, CNUVOEMStepText& source, CNUVOEMStepText& detail)
    {
        (*static_cast<std::remove_reference_t<TDescribe>*>(describe))(source, detail);
    }

    // Out of line and one for all: the texts' arrays take room in no
    // plain call's frame, and each place that tells a step adds only its
    // own describing.
    void Describe(HRESULT result, uint32_t reason, DescribeFunction function, void* describe) const noexcept;

    INUVOEMTagSteps* m_sink;
};
