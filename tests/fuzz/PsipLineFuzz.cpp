// libFuzzer target: the Intel reader's line match over any text, cut into
// pieces as its reads cut it (at most kLineChars - 1 characters, a line
// feed ending a piece). Each piece holding the key is a tag piece; the
// keys the explanation counts as cut in two are exactly those that cross
// the boundary between two pieces of one line.
#include "PsipLine.h"

#include <cstdint>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
const wchar_t kKey[] = L"VendorTag";
constexpr size_t kKeyLength = sizeof(kKey) / sizeof(kKey[0]) - 1;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // UTF-16 units, without NUL: a NUL ends the reader's piece early,
    // which the string searches see as its end.
    std::wstring text;
    for (size_t i = 0; i + 1 < size; i += 2)
    {
        const wchar_t unit = static_cast<wchar_t>(data[i] | (data[i + 1] << 8));
        text += unit == L'\0' ? L' ' : unit;
    }
    CSplitKeys splitKeys;
    uint32_t crossing = 0;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = start;
        while (end < text.size() && end - start < static_cast<size_t>(kLineChars - 1))
        {
            if (text[end++] == kTrimmedAtEnd)
            {
                break;
            }
        }
        const std::wstring piece = text.substr(start, end - start);
        splitKeys.Look(piece.c_str());
        if (IsTagPiece(piece.c_str()) != (piece.find(kKey) != std::wstring::npos))
        {
            std::abort();
        }
        // A boundary inside a line: the piece filled its array without a
        // line feed. A key that starts before it and ends after it is cut.
        if (end < text.size() && piece.size() == static_cast<size_t>(kLineChars - 1) &&
            piece.back() != kTrimmedAtEnd)
        {
            const size_t from = end >= kKeyLength - 1 ? end - (kKeyLength - 1) : 0;
            for (size_t at = from; at < end; ++at)
            {
                if (text.compare(at, kKeyLength, kKey) == 0)
                {
                    ++crossing;
                    break;
                }
            }
        }
        start = end;
    }
    if (splitKeys.Count() != crossing)
    {
        std::abort();
    }
    return 0;
}
