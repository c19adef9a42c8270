// The pure part of the Intel reader's line match (CINTELNUVOEMTag.cpp):
// which pieces of PSIP.INI's lines are tag lines, and, for the
// explanation, the keys the reader's fixed-size pieces cut in two. Apart
// from the file reads, so that the native fuzz target (tests/fuzz) builds
// it alone.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <iterator>

// A piece is at most 100 characters: longer lines come in several pieces.
constexpr int kLineChars = 101;
constexpr wchar_t kTrimmedAtEnd = L'\n';

inline const wchar_t* const kTagKeys[] = {L"VendorTag"};

// Whether the piece holds a tag key.
inline bool IsTagPiece(const wchar_t* piece)
{
    return std::any_of(std::begin(kTagKeys), std::end(kTagKeys),
                       [piece](const wchar_t* key) { return std::wcsstr(piece, key) != nullptr; });
}

// For the explanation: keys that the 100-character pieces cut in two, so
// that neither piece holds the key and the line counts for nothing. Keeps
// the end of a piece that filled its array, and looks for a key across it
// and the start of the next.
class CSplitKeys
{
public:
    void Look(const wchar_t* piece) noexcept
    {
        const size_t length = std::wcslen(piece);
        if (m_tailChars != 0)
        {
            wchar_t joined[2 * kKeyChars] = L"";
            std::wmemcpy(joined, m_tail, m_tailChars);
            std::wmemcpy(joined + m_tailChars, piece, std::min(length, kKeyChars - 1));
            m_count += IsTagPiece(joined) ? 1 : 0;
        }
        m_tailChars = 0;
        if (length == kLineChars - 1 && piece[length - 1] != kTrimmedAtEnd)
        {
            m_tailChars = kKeyChars - 1;
            std::wmemcpy(m_tail, piece + length - m_tailChars, m_tailChars);
        }
    }
    uint32_t Count() const noexcept { return m_count; }

private:
    // The key's length: the longest part of it one piece can end with is one shorter.
    static constexpr size_t kKeyChars = std::size(L"VendorTag") - 1;
    wchar_t m_tail[kKeyChars] = L"";
    size_t m_tailChars = 0;
    uint32_t m_count = 0;
};
