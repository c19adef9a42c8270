/*
 * Builds a NUL-terminated wide string in a buffer that grows by doubling; an append reserves its
 * room before it writes, so a failed allocation leaves the string as it was.
 */
#include "TagString.h"

#include <cwchar>
#include <new>

namespace
{
constexpr std::size_t kFirstCapacity = 64;
} // namespace

CTagString::~CTagString()
{
    ::operator delete(m_data);
}

void CTagString::Append(const wchar_t* text)
{
    Append(text, std::wcslen(text));
}

void CTagString::Append(const wchar_t* text, std::size_t count)
{
    if (count == 0)
    {
        return;
    }
    // Keeps m_length + count from overflowing; the extra halving leaves room for Reserve to round
    // up to the next doubling.
    if (count > static_cast<std::size_t>(-1) / sizeof(wchar_t) / 2 - m_length)
    {
        throw std::bad_alloc();
    }
    // Reserve may free the old buffer, so text must not point into this string.
    Reserve(m_length + count);
    std::wmemcpy(m_data + m_length, text, count);
    m_length += count;
    m_data[m_length] = L'\0';
}

void CTagString::Clear() noexcept
{
    m_length = 0;
    if (m_data != nullptr)
    {
        m_data[0] = L'\0';
    }
}

void CTagString::TrimEnd(wchar_t character) noexcept
{
    while (m_length > 0 && m_data[m_length - 1] == character)
    {
        m_data[--m_length] = L'\0';
    }
}

void CTagString::Reserve(std::size_t length)
{
    if (length <= m_capacity)
    {
        return;
    }
    std::size_t capacity = m_capacity == 0 ? kFirstCapacity : m_capacity;
    // A length of 200 takes the first capacity from 64 over 128 to 256.
    while (capacity < length)
    {
        capacity *= 2;
    }
    auto* const grown = static_cast<wchar_t*>(::operator new((capacity + 1) * sizeof(wchar_t)));
    if (m_length != 0)
    {
        std::wmemcpy(grown, m_data, m_length);
    }
    grown[m_length] = L'\0';
    ::operator delete(m_data);
    m_data = grown;
    m_capacity = capacity;
}
