// What a reader tells of the sources it tries, for a host that asks why a
// PC has no tag. A plain GetOEMVendorTag hands its reader no sink: every
// report is then one null test, and nothing is formatted or allocated.
#pragma once

#include "nuvoem.h"

#include <cstddef>
#include <cstdint>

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

// The one narrow interface a reader reports through: the next step of
// the record, which the reader writes itself (the source tried: a library,
// a file's full path, a profile section and key, a WMI object; what it
// answered; why as a reason code, NUVOEM_REASON_; why in plain words).
// Null when the record is full: it then says that steps were left out.
class INUVOEMTagSteps
{
public:
    virtual NUVOEM_EXPLAIN_STEP* NextStep() noexcept = 0;

protected:
    ~INUVOEMTagSteps() = default;
};

// What a reader holds: a sink or nothing. A step is written only when a
// sink is there, so its texts cost nothing on a plain call.
class CNUVOEMTagSteps
{
public:
    explicit CNUVOEMTagSteps(INUVOEMTagSteps* sink = nullptr) noexcept : m_sink(sink) {}

    bool IsListening() const noexcept { return m_sink != nullptr; }

    void Report(const wchar_t* source, HRESULT result, uint32_t reason, const wchar_t* detail) const noexcept
    {
        if (m_sink != nullptr)
        {
            Write(source, result, reason, detail);
        }
    }

    // describe(source, detail) writes both texts straight into the
    // record's step; it runs only when a sink is there and has room.
    template <class TDescribe>
    void Report(HRESULT result, uint32_t reason, TDescribe&& describe) const noexcept
    {
        if (m_sink != nullptr)
        {
            if (NUVOEM_EXPLAIN_STEP* const step = m_sink->NextStep())
            {
                CNUVOEMStepText source(step->source);
                CNUVOEMStepText detail(step->detail);
                describe(source, detail);
                step->result = result;
                step->reason = reason;
            }
        }
    }

private:
    // Out of line: the plain texts' copy is one for all.
    void Write(const wchar_t* source, HRESULT result, uint32_t reason, const wchar_t* detail) const noexcept;

    INUVOEMTagSteps* m_sink;
};
