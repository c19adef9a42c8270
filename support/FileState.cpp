#include "FileState.h"

#include <algorithm>
#include <cstring>

CFileStamp CFileStamp::Of(const wchar_t* path) noexcept
{
    CFileStamp stamp;
    // Any failed query, not just a missing file, leaves present false.
    stamp.present = GetFileAttributesExW(path, GetFileExInfoStandard, &stamp.data) != FALSE;
    return stamp;
}

bool CFileStamp::IsSameAs(const CFileStamp& other) const noexcept
{
    if (present != other.present)
    {
        return false;
    }
    // Not the last access: the reads themselves may move it.
    const auto same = [](const FILETIME& a, const FILETIME& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // Two absent files are the same; size and times are compared when both are present.
    return !present
        || (data.dwFileAttributes == other.data.dwFileAttributes && data.nFileSizeHigh == other.data.nFileSizeHigh
            && data.nFileSizeLow == other.data.nFileSizeLow
            && same(data.ftCreationTime, other.data.ftCreationTime)
            && same(data.ftLastWriteTime, other.data.ftLastWriteTime));
}

bool IsAbsence(HRESULT result) noexcept
{
    return result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) || result == HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND)
        || result == HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND);
}

HRESULT LastErrorResult() noexcept
{
    const DWORD error = GetLastError();
    // HRESULT_FROM_WIN32(0) is S_OK, so a failure that left no error code has to become E_FAIL.
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

CUniqueFile OpenSharedForRead(const wchar_t* path) noexcept
{
    const HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // CreateFileW fails with INVALID_HANDLE_VALUE, which is not null: unique_ptr would take it for
    // an open file.
    return CUniqueFile(file == INVALID_HANDLE_VALUE ? nullptr : file);
}


namespace
{
// What a read leaves in the first character when it wrote nothing at all:
// every read that works writes at least the default's terminator.
constexpr wchar_t kUnwritten = 0xFFFF;
// The default that tells a key that is not there from one set empty: no
// file gives it for a key that read empty a moment before.
const wchar_t kNotSetDefault[] = L"\x1";

// The profile functions' own "not there" (a missing file or folder) and a
// cut value are outcomes of the read, not failures of it.
bool IsReadOutcome(DWORD error) noexcept
{
    return error == ERROR_SUCCESS || error == ERROR_MORE_DATA || error == ERROR_FILE_NOT_FOUND
        || error == ERROR_PATH_NOT_FOUND;
}
} // namespace

HRESULT ReadProfileText(const wchar_t* path, const wchar_t* section, const wchar_t* key, wchar_t* text, DWORD chars,
                        DWORD& length) noexcept
{
    return RetryWhileShared([&]() -> HRESULT {
        text[0] = kUnwritten;
        SetLastError(ERROR_SUCCESS);
        length = GetPrivateProfileStringW(section, key, L"", text, chars, path);
        const DWORD error = GetLastError();
        if ((length != 0 || text[0] != kUnwritten) && IsReadOutcome(error))
        {
            return S_OK;
        }
        text[0] = L'\0';
        length = 0;
        return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : E_FAIL;
    });
}

bool IsProfileKeySet(const wchar_t* path, const wchar_t* section, const wchar_t* key) noexcept
{
    wchar_t text[2] = {kUnwritten};
    GetPrivateProfileStringW(section, key, kNotSetDefault, text, 2, path);
    return text[0] != kNotSetDefault[0] && text[0] != kUnwritten;
}

ETextEncoding LookAtEncoding(const wchar_t* path) noexcept
{
    const CUniqueFile file = OpenSharedForRead(path);
    unsigned char bytes[64] = {};
    DWORD read = 0;
    if (file == nullptr || !ReadFile(file.get(), bytes, sizeof bytes, &read, nullptr) || read < 2)
    {
        return ETextEncoding::Bytes;
    }
    if ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))
    {
        return ETextEncoding::Utf16WithMark;
    }
    return std::find(bytes, bytes + read, 0) != bytes + read ? ETextEncoding::Utf16WithoutMark : ETextEncoding::Bytes;
}
