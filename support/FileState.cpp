/*
 * Looks at a file from outside its content: by comparing stamps of its size and times, and by
 * opening it and closing it at once.
 */
#include "FileState.h"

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

HRESULT ProbeFileRead(const wchar_t* path) noexcept
{
    return RetryWhileShared([path] { return OpenSharedForRead(path) != nullptr ? S_OK : LastErrorResult(); });
}
