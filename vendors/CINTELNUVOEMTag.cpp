#include "CINTELNUVOEMTag.h"

#include "oeminfo/HResultError.h"
#include "vendors/SmartHandle.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>

namespace
{
// Under the common program files folder. A 32-bit process on 64-bit
// Windows gets "Program Files (x86)\Common Files" here, a 64-bit one
// "Program Files\Common Files".
const wchar_t kFileUnderFolder[] = L"\\intel\\PSIP.INI";
const wchar_t kOpenMode[] = L"r";
constexpr size_t kFolderChars = MAX_PATH + 1;
// A piece is at most 100 characters: longer lines come in several pieces.
constexpr int kLineChars = 101;
const wchar_t* const kTagKeys[] = {L"VendorTag"};
constexpr wchar_t kValueSeparator = L'=';
const wchar_t kTrimmedAtEnd[] = L"\n";

bool IsTagPiece(const wchar_t* piece)
{
    return std::any_of(std::begin(kTagKeys), std::end(kTagKeys),
                       [piece](const wchar_t* key) { return std::wcsstr(piece, key) != nullptr; });
}
} // namespace

HRESULT CINTELNUVOEMTag::GetTag(wchar_t* buffer, uint32_t bufferChars)
{
    return GuardHResult([&] {
        CheckTagBuffer(buffer, bufferChars);

        std::wstring tag;
        std::wstring path;
        wchar_t folder[kFolderChars] = L"";
        if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr,
                                       SHGFP_TYPE_CURRENT, folder)))
        {
            // Grown, not formatted into a fixed array: no folder can overflow it.
            path = folder;
            path += kFileUnderFolder;
        }

        // No folder or no readable file is not a failure: there is just no tag.
        // Text mode (msvcrt, Wine's alike): CR LF arrives as LF, a lone CR
        // stays, and the first Ctrl-Z (0x1A) ends the file. In the default
        // "C" locale every other byte becomes the character of the same
        // value (0x80..0xFF as U+0080..U+00FF). A NUL byte hides the rest of
        // its piece from the string searches. An empty path is not opened
        // at all: the newer runtimes take it as an invalid parameter.
        const Velloc::CSmartFile file(path.empty() ? nullptr : _wfopen(path.c_str(), kOpenMode));
        if (!file.IsNull())
        {
            wchar_t piece[kLineChars];
            // Ends at the end of the file and on a read error alike.
            while (std::fgetws(piece, kLineChars, file.Get()) != nullptr)
            {
                if (!IsTagPiece(piece))
                {
                    continue;
                }
                const wchar_t* separator = std::wcschr(piece, kValueSeparator);
                if (separator == nullptr)
                {
                    continue;
                }
                tag += CharNextW(separator);
                // Only line feeds go; blanks, tabs and a lone CR stay. A tag
                // of line feeds only becomes empty (npos + 1 is 0).
                tag.erase(tag.find_last_not_of(kTrimmedAtEnd) + 1);
            }
        }

        // Nothing found: the caller's buffer keeps what it held.
        if (tag.empty())
        {
            return S_OK;
        }
        CopyTagTruncated(tag, buffer, bufferChars);
        return S_OK;
    });
}
