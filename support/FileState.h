// What the readers learn of a file besides its content: whether it is
// there, whether it can be opened, and whether it stayed the same while
// they read it.
#pragma once

#include <windows.h>

#include <memory>

// A file's size and times as the file system keeps them, got without
// opening it, so that no writer's open or rename collides with the look.
// Two stamps that differ mean the file changed, or another file took its
// place, between them. A file replaced within one tick of the file
// system's clock by one of the same size and times is not told apart.
struct CFileStamp
{
    bool present = false;
    WIN32_FILE_ATTRIBUTE_DATA data = {};

    static CFileStamp Of(const wchar_t* path) noexcept;
    bool IsSameAs(const CFileStamp& other) const noexcept;
};

// How often a reader reads a file again when it changed while being read.
constexpr int kFileReads = 4;

// A sharing violation is another program's open of the moment: retried
// every kSharingPauseMs, at most kSharingRetries times (40 ms in all).
constexpr int kSharingRetries = 8;
constexpr DWORD kSharingPauseMs = 5;

// A file that changed on every one of the kFileReads reads.
constexpr HRESULT kFileKeptChanging = HRESULT_FROM_WIN32(ERROR_RETRY);

constexpr HRESULT kSharingViolation = HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION);

// True for the loader's and the file system's "not there" (no file, no folder).
bool IsAbsence(HRESULT result) noexcept;

// Runs open, which returns an HRESULT, again while it gives a sharing
// violation, up to the bound above; its last result.
template <class TOpen>
HRESULT RetryWhileShared(TOpen&& open)
{
    HRESULT result = open();
    for (int retry = 0; result == kSharingViolation && retry < kSharingRetries; ++retry)
    {
        Sleep(kSharingPauseMs);
        result = open();
    }
    return result;
}

struct CCloseHandle
{
    void operator()(HANDLE handle) const noexcept { CloseHandle(handle); }
};

// An open file, closed once on every way out; null when the open failed.
using CUniqueFile = std::unique_ptr<void, CCloseHandle>;

// Runs read(before), which reads path and returns an HRESULT, while the
// file's state holds still: when the file changed during a read (its stamp
// after differs from before), it reads again, up to kFileReads times. The
// result of the read the file held still for, or kFileKeptChanging. read
// gets the stamp taken before it, so that it can skip reading a file that
// is not there.
template <class TRead>
HRESULT ReadWhileStill(const wchar_t* path, TRead&& read)
{
    for (int attempt = 0; attempt < kFileReads; ++attempt)
    {
        const CFileStamp before = CFileStamp::Of(path);
        const HRESULT result = read(before);
        if (before.IsSameAs(CFileStamp::Of(path)))
        {
            return result;
        }
    }
    return kFileKeptChanging;
}

// One value of a profile (INI) file, as GetPrivateProfileStringW gives it
// with an empty default, into text (chars characters, terminator
// included); length gets the characters read (chars - 1 when the value
// was cut). S_OK with the value, or with an empty text when the key, its
// section or the file is not there. A read that failed is its error, with
// an empty text: the profile functions say so in the thread's last error
// (sharing violations retried as above), or by writing nothing at all.
HRESULT ReadProfileText(const wchar_t* path, const wchar_t* section, const wchar_t* key, wchar_t* text, DWORD chars,
                        DWORD& length) noexcept;

// After a read that gave an empty text: true when the key is there with
// an empty value, false when it is not there (or the read failed).
bool IsProfileKeySet(const wchar_t* path, const wchar_t* section, const wchar_t* key) noexcept;

// What a text file's first bytes say of its encoding: 8-bit text, or
// UTF-16 with or without a byte order mark (a zero byte among them).
enum class ETextEncoding
{
    Bytes,
    Utf16WithMark,
    Utf16WithoutMark,
};
// Bytes also when the file cannot be read.
ETextEncoding LookAtEncoding(const wchar_t* path) noexcept;

// Opens path for reading, sharing everything, so that the look blocks no
// writer; null with the thread's error when it cannot.
CUniqueFile OpenSharedForRead(const wchar_t* path) noexcept;

// The thread's last error as an HRESULT; E_FAIL should it hold none.
HRESULT LastErrorResult() noexcept;
