#include "NUVOEMTagSteps.h"

CNUVOEMStepText& CNUVOEMStepText::Append(const wchar_t* text) noexcept
{
    for (; text != nullptr && *text != L'\0' && m_length + 1 < m_chars; ++text)
    {
        m_text[m_length++] = *text;
    }
    m_text[m_length] = L'\0';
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

CNUVOEMStepText& CNUVOEMStepText::AppendSigned(int32_t value) noexcept
{
    if (value < 0)
    {
        Append(L"-");
        return AppendDecimal(0u - static_cast<uint32_t>(value));
    }
    return AppendDecimal(static_cast<uint32_t>(value));
}

CNUVOEMStepText& CNUVOEMStepText::AppendHex(uint32_t value, std::size_t digits) noexcept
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

void CNUVOEMTagSteps::Describe(HRESULT result, DescribeFunction function, void* describe) const noexcept
{
    wchar_t sourceText[NUVOEM_EXPLAIN_SOURCE_CHARS];
    wchar_t detailText[NUVOEM_EXPLAIN_DETAIL_CHARS];
    CNUVOEMStepText source(sourceText);
    CNUVOEMStepText detail(detailText);
    function(describe, source, detail);
    m_sink->Step(source.Get(), result, detail.Get());
}
