// A caller's buffer whose last character ends flush against a PAGE_NOACCESS
// page: a reader that writes past bufferChars faults. Use it inside a
// child case (ChildProcess.h) so that the fault fails the test.
#pragma once

#include "GuardedBytes.h"

#include <cstddef>

class CGuardedBuffer
{
public:
    explicit CGuardedBuffer(size_t chars);

    wchar_t* Data() const noexcept { return m_data; }
    size_t Chars() const noexcept { return m_chars; }
    // True when the allocation and the guard page were set up.
    bool IsValid() const noexcept { return m_data != nullptr; }

private:
    CGuardedBytes m_bytes;
    wchar_t* m_data = nullptr;
    size_t m_chars;
};
