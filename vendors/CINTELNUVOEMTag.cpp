#include "CINTELNUVOEMTag.h"

#include "FileState.h"
#include "NUVOEMTagSteps.h"
#include "PsipLine.h"
#include "NUVOEMVendorTable.h"
#include "SmartHandle.h"
#include "SystemLibrary.h"
#include "TagCopy.h"

#include <fcntl.h>
#include <io.h>
#include <shlobj.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <optional>

namespace
{
// Under the common program files folder. A 32-bit process on 64-bit
// Windows gets "Program Files (x86)\Common Files" here, a 64-bit one
// "Program Files\Common Files".
const wchar_t kFileUnderFolder[] = L"\\intel\\PSIP.INI";
constexpr size_t kFileUnderFolderChars = std::size(kFileUnderFolder) - 1;
const wchar_t kOpenMode[] = L"r";
constexpr int kDescriptorMode = _O_RDONLY | _O_TEXT;
constexpr size_t kFolderChars = MAX_PATH + 1;
constexpr size_t kPathChars = kFolderChars + kFileUnderFolderChars;
constexpr wchar_t kValueSeparator = L'=';

const wchar_t kFolderLookup[] = L"SHGetFolderPathW(CSIDL_PROGRAM_FILES_COMMON)";
const char kGetFolderPathName[] = "SHGetFolderPathW";
const char kCharNextName[] = "CharNextW";
using GetFolderPathFunction = decltype(SHGetFolderPathW);
using CharNextFunction = decltype(CharNextW);

// A system library's function, or the failure of finding it, told.
template <class TFunction>
HRESULT FindSystemFunction(const CNUVOEMTagSteps& steps, const CSystemLibrary& library, ESystemLibrary which,
                           const char* name, TFunction*& function)
{
    HRESULT found = library.LoadResult();
    if (SUCCEEDED(found))
    {
        found = library.Find(name, function);
    }
    if (FAILED(found))
    {
        steps.Report(found, NUVOEM_REASON_FAILED, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
            source.Append(CSystemLibrary::NameOf(which));
            if (SUCCEEDED(library.LoadResult()))
            {
                detail.Append(L"has no ").AppendAscii(name);
            }
            else
            {
                detail.Append(L"cannot be loaded");
            }
        });
    }
    return found;
}

// The C runtime cannot take the file the reader opened: no descriptor or
// stream is free.
constexpr HRESULT kRuntimeRefused = HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES);
} // namespace

HRESULT CINTELNUVOEMTag::GetTag(wchar_t* buffer, uint32_t bufferChars)
{
    return Enter(buffer, bufferChars, [&] {
        wchar_t path[kPathChars] = L"";
        HRESULT hr = FindFilePath(path, kPathChars);
        if (FAILED(hr))
        {
            return hr;
        }
        std::FILE* opened = nullptr;
        hr = OpenFile(path, opened);
        const Velloc::CSmartFile file(opened);
        if (FAILED(hr))
        {
            return hr;
        }
        CTagString tag;
        if (!file.IsNull())
        {
            hr = ReadTagLines(file.Get(), path, bufferChars - 1, tag);
            if (FAILED(hr))
            {
                return hr;
            }
        }
        // Nothing found: the caller's buffer keeps what it held.
        if (!tag.IsEmpty())
        {
            CopyTagTruncated(tag.Data(), tag.Length(), buffer, bufferChars);
        }
        return S_OK;
    });
}

HRESULT CINTELNUVOEMTag::FindFilePath(wchar_t* path, size_t pathChars) const
{
    // A shell that cannot be loaded is a failure of its own, not "no tag".
    const CSystemLibrary shell(ESystemLibrary::Shell32);
    GetFolderPathFunction* getFolderPath = nullptr;
    const HRESULT found = FindSystemFunction(m_steps, shell, ESystemLibrary::Shell32, kGetFolderPathName, getFolderPath);
    if (FAILED(found))
    {
        return found;
    }
    // The lookup writes at most MAX_PATH characters, so the path array
    // holds the folder and the file under it.
    path[0] = L'\0';
    const HRESULT folder = getFolderPath(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, path);
    // A lookup that failed is the answer, not "no tag": the file may be
    // there all the same.
    if (FAILED(folder))
    {
        path[0] = L'\0';
        m_steps.Report(folder, NUVOEM_REASON_FAILED, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
            source.Append(kFolderLookup);
            detail.Append(L"failed: ").AppendSystemText(folder);
        });
        return folder;
    }
    path[kFolderChars - 1] = L'\0';
    m_steps.Report(kFolderLookup, folder, NUVOEM_REASON_DONE, path);
    const size_t folderChars = std::wcslen(path);
    CopyTagTruncated(kFileUnderFolder, kFileUnderFolderChars, path + folderChars,
                     static_cast<uint32_t>(pathChars - folderChars));
    return S_OK;
}

HRESULT CINTELNUVOEMTag::OpenFile(const wchar_t* path, std::FILE*& file) const
{
    file = nullptr;
    // No folder: no file to open. An empty path is not opened at all: the
    // newer runtimes take it as an invalid parameter.
    if (path[0] == L'\0')
    {
        return S_OK;
    }
    // Opened sharing reading, writing and deletion, so that a maker's
    // updater may replace the file whole (MoveFileEx over it) while it is
    // read, then handed to the runtime. Text mode (msvcrt, Wine's alike):
    // CR LF arrives as LF, a lone CR stays, and the first Ctrl-Z (0x1A)
    // ends the file. In the default "C" locale every other byte becomes
    // the character of the same value (0x80..0xFF as U+0080..U+00FF). A NUL
    // byte hides the rest of its piece from the string searches.
    CUniqueFile handle;
    HRESULT opened = RetryWhileShared([&] {
        handle = OpenSharedForRead(path);
        return handle != nullptr ? S_OK : LastErrorResult();
    });
    if (SUCCEEDED(opened))
    {
        const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), kDescriptorMode);
        if (descriptor != -1)
        {
            // The descriptor owns the handle now, and the stream the descriptor.
            static_cast<void>(handle.release());
            file = _wfdopen(descriptor, kOpenMode);
            if (file == nullptr)
            {
                _close(descriptor);
            }
        }
        opened = file != nullptr ? S_OK : kRuntimeRefused;
    }
    if (SUCCEEDED(opened))
    {
        m_steps.Report(path, S_OK, NUVOEM_REASON_DONE, L"opened");
        return S_OK;
    }
    // Only a file that is not there is no tag.
    const bool absent = IsAbsence(opened);
    m_steps.Report(opened, absent ? NUVOEM_REASON_MISSING : NUVOEM_REASON_UNREADABLE, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        source.Append(path);
        detail.Append(absent ? L"missing: no tag" : L"there, but cannot be opened: ").AppendSystemText(absent ? S_OK : opened);
    });
    return absent ? S_OK : opened;
}

HRESULT CINTELNUVOEMTag::ReadTagLines(std::FILE* file, const wchar_t* path, size_t limit, CTagString& tag) const
{
    // The user library only once a tag line is there.
    std::optional<CSystemLibrary> user;
    CharNextFunction* charNext = nullptr;
    uint32_t tagLines = 0;
    CSplitKeys splitKeys;
    wchar_t piece[kLineChars];
    // Ends at the end of the file, on a read that fails, and once the tag
    // holds one character more than the buffer: a value holds no line feed
    // but at its end, so no later line changes the characters kept, and the
    // one more tells a cut tag from one that fits exactly.
    const size_t kept = limit + 1;
    bool ended = false;
    while (tag.Length() < kept && !(ended = std::fgetws(piece, kLineChars, file) == nullptr))
    {
        if (m_steps.IsListening())
        {
            splitKeys.Look(piece);
        }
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
            const HRESULT found = FindSystemFunction(m_steps, *user, ESystemLibrary::User32, kCharNextName, charNext);
            if (FAILED(found))
            {
                return found;
            }
        }
        ++tagLines;
        const wchar_t* const value = charNext(separator);
        tag.Append(value, std::min(std::wcslen(value), kept - tag.Length()));
        // Only line feeds go; blanks, tabs and a lone CR stay. A tag of
        // line feeds only becomes empty.
        tag.TrimEnd(kTrimmedAtEnd);
    }
    // A read that failed is the answer, not the values read before it.
    if (ended && !std::feof(file))
    {
        const HRESULT failed = LastErrorResult();
        m_steps.Report(failed, NUVOEM_REASON_UNREADABLE, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
            source.Append(path);
            detail.Append(L"opened, but a read failed: ").AppendSystemText(failed);
        });
        return failed;
    }
    const bool cut = tag.Length() > limit;
    // Only the explanation looks at the file's encoding.
    const bool utf16 = !cut && tag.IsEmpty() && tagLines == 0 && m_steps.IsListening()
                    && LookAtEncoding(path) != ETextEncoding::Bytes;
    const uint32_t reason = cut ? NUVOEM_REASON_CUT
                          : !tag.IsEmpty() ? NUVOEM_REASON_FOUND
                          : utf16 ? NUVOEM_REASON_ENCODING
                                  : NUVOEM_REASON_NO_TAG;
    m_steps.Report(S_OK, reason, [&](CNUVOEMStepText& source, CNUVOEMStepText& detail) {
        source.Append(path);
        detail.AppendDecimal(tagLines).Append(tagLines == 1 ? L" VendorTag line matched" : L" VendorTag lines matched");
        if (cut)
        {
            detail.Append(L"; the tag is cut at ").AppendDecimal(static_cast<uint32_t>(limit))
                .Append(L" characters, the buffer's room");
        }
        else if (tag.IsEmpty())
        {
            detail.Append(utf16 ? L": the file is UTF-16 text, read as 8-bit: no tag" : L": no tag");
        }
        if (splitKeys.Count() != 0)
        {
            detail.Append(L"; ").AppendDecimal(splitKeys.Count()).Append(L" cut in two at a 100-character piece's end");
        }
    });
    return S_OK;
}

HRESULT CreateINTELNUVOEMTag(CNUVOEMVendorTag** reader, CNUVOEMTagSteps steps)
{
    return CreateNUVOEMVendorTag<CINTELNUVOEMTag>(reader, steps);
}
