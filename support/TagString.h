// The growable UTF-16 string the readers build a tag in. Growing it takes
// memory from the global operator new, so that running out raises
// std::bad_alloc, which the reader's boundary turns into E_UNEXPECTED.
#pragma once

#include <cstddef>

class CTagString
{
public:
    CTagString() noexcept = default;
    ~CTagString();
    CTagString(const CTagString&) = delete;
    CTagString& operator=(const CTagString&) = delete;

    // Always NUL-terminated, also when empty.
    const wchar_t* Data() const noexcept { return m_data != nullptr ? m_data : L""; }
    std::size_t Length() const noexcept { return m_length; }
    bool IsEmpty() const noexcept { return m_length == 0; }

    void Append(const wchar_t* text);
    void Append(const wchar_t* text, std::size_t count);
    // Empty again; the memory stays for the next appends.
    void Clear() noexcept;
    // Removes the unbroken run of `character` that ends the string.
    void TrimEnd(wchar_t character) noexcept;

private:
    void Reserve(std::size_t length);

    wchar_t* m_data = nullptr;
    std::size_t m_length = 0;
    std::size_t m_capacity = 0;  // characters, terminator excluded
};
