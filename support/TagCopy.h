// The bounded copies of a finished tag into the caller's buffer, which the
// readers share. bufferChars is at least 1: the buffer checks ran first.
#pragma once

#include <cstddef>
#include <cstdint>

// Copies the first min(length, bufferChars - 1) characters of tag and one
// NUL; the characters after the NUL are not written.
void CopyTagTruncated(const wchar_t* tag, std::size_t length, wchar_t* buffer, uint32_t bufferChars) noexcept;

// Writes exactly bufferChars characters: tag up to its first NUL, cut to
// bufferChars - 1 characters, then NULs to the end of the buffer.
void CopyTagPadded(const wchar_t* tag, wchar_t* buffer, uint32_t bufferChars) noexcept;
