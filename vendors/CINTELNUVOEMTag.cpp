#include "CINTELNUVOEMTag.h"

#include "HResultError.h"
#include "NUVOEMTagSteps.h"
#include "NUVOEMVendorTable.h"
#include "SmartHandle.h"
#include "SystemLibrary.h"
#include "TagCopy.h"
#include "TagString.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <optional>

namespace
{
// Under the common program files folder. A 32-bit process on 64-bit
// Windows gets "Program Files (x86)\Common Files" here, a 64-bit one
// "Program Files\Common Files".
const wchar_t kFileUnderFolder[] = L"\\intel\\PSIP.INI";
const wchar_t kOpenMode[] = L"r";
constexpr size_t kFolderChars = MAX_PATH + 1;
constexpr size_t kPathChars = kFolderChars + sizeof kFileUnderFolder / sizeof kFileUnderFolder[0];
// A piece is at most 100 characters: longer lines come in several pieces.
constexpr int kLineChars = 101;
const wchar_t* const kTagKeys[] = {L"VendorTag"};
constexpr wchar_t kValueSeparator = L'=';
constexpr wchar_t kTrimmedAtEnd = L'\n';

const wchar_t kFolderLookup[] = L"SHGetFolderPathW(CSIDL_PROGRAM_FILES_COMMON)";
const char kGetFolderPathName[] = "SHGetFolderPathW";
const char kCharNextName[] = "CharNextW";
using GetFolderPathFunction = decltype(SHGetFolderPathW);
using CharNextFunction = decltype(CharNextW);

bool IsTagPiece(const wchar_t* piece)
{
    return std::any_of(std::begin(kTagKeys), std::end(kTagKeys),
                       [piece](const wchar_t* key) { return std::wcsstr(piece, key) != nullptr; });
}
} // namespace

HRESULT CINTELNUVOEMTag::GetTag(wchar_t* buffer, uint32_t bufferChars)
{
    return GuardHResult([&] {
        const HRESULT checked = CheckTagBuffer(buffer, bufferChars);
        if (FAILED(checked))
        {
            return checked;
        }

        // The shell's folder lookup. A library that cannot be loaded is a
        // failure of its own, not "no tag".
        const CSystemLibrary shell(ESystemLibrary::Shell32);
        GetFolderPathFunction* getFolderPath = nullptr;
        HRESULT found = shell.LoadResult();
        if (SUCCEEDED(found))
        {
            found = shell.Find(kGetFolderPathName, getFolderPath);
        }
        if (FAILED(found))
        {
            m_steps.Report(CSystemLibrary::NameOf(ESystemLibrary::Shell32), found, SUCCEEDED(shell.LoadResult()) ? L"has no SHGetFolderPathW"
                                                                              : L"cannot be loaded");
            return found;
        }

        // The folder lookup writes at most MAX_PATH characters, so the path
        // array always holds the folder and the file under it.
        wchar_t path[kPathChars] = L"";
        const HRESULT folder = getFolderPath(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, path);
        if (SUCCEEDED(folder))
        {
            path[kFolderChars - 1] = L'\0';
            m_steps.Report(kFolderLookup, folder, path);
            const std::size_t folderLength = std::wcslen(path);
            CopyTagTruncated(kFileUnderFolder, std::wcslen(kFileUnderFolder), path + folderLength,
                             static_cast<uint32_t>(kPathChars - folderLength));
        }
        else
        {
            path[0] = L'\0';
            m_steps.Report(kFolderLookup, folder, L"no folder, so no file to read: no tag");
        }

        // No folder or no readable file is not a failure: there is just no tag.
        // Text mode (msvcrt, Wine's alike): CR LF arrives as LF, a lone CR
        // stays, and the first Ctrl-Z (0x1A) ends the file. In the default
        // "C" locale every other byte becomes the character of the same
        // value (0x80..0xFF as U+0080..U+00FF). A NUL byte hides the rest of
        // its piece from the string searches. An empty path is not opened
        // at all: the newer runtimes take it as an invalid parameter.
        CTagString tag;
        const Velloc::CSmartFile file(path[0] == L'\0' ? nullptr : _wfopen(path, kOpenMode));
        if (path[0] != L'\0' && m_steps.IsListening())
        {
            // The runtime opens through CreateFileW, whose error is still the thread's.
            m_steps.Report(path, file.IsNull() ? HRESULT_FROM_WIN32(GetLastError()) : S_OK,
                           file.IsNull() ? L"cannot be opened: no tag" : L"opened");
        }
        uint32_t tagLines = 0;
        if (!file.IsNull())
        {
            // The user library only once a tag line is there.
            std::optional<CSystemLibrary> user;
            CharNextFunction* charNext = nullptr;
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
                if (charNext == nullptr)
                {
                    user.emplace(ESystemLibrary::User32);
                    HRESULT loaded = user->LoadResult();
                    if (SUCCEEDED(loaded))
                    {
                        loaded = user->Find(kCharNextName, charNext);
                    }
                    if (FAILED(loaded))
                    {
                        m_steps.Report(CSystemLibrary::NameOf(ESystemLibrary::User32), loaded, SUCCEEDED(user->LoadResult()) ? L"has no CharNextW"
                                                                                          : L"cannot be loaded");
                        return loaded;
                    }
                }
                ++tagLines;
                tag.Append(charNext(separator));
                // Only line feeds go; blanks, tabs and a lone CR stay. A tag
                // of line feeds only becomes empty.
                tag.TrimEnd(kTrimmedAtEnd);
            }
        }

        if (!file.IsNull())
        {
            m_steps.Report(S_OK, [&](CNUVOEMStepSource& source, CNUVOEMStepDetail& detail) {
                source.Append(path);
                detail.AppendDecimal(tagLines).Append(L" VendorTag line(s) matched");
                detail.Append(tag.IsEmpty() ? L": no tag" : L"");
            });
        }

        // Nothing found: the caller's buffer keeps what it held.
        if (tag.IsEmpty())
        {
            return S_OK;
        }
        CopyTagTruncated(tag.Data(), tag.Length(), buffer, bufferChars);
        return S_OK;
    });
}

HRESULT CreateINTELNUVOEMTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps)
{
    return CreateNUVOEMVendorTag<CINTELNUVOEMTag>(reader, steps);
}
