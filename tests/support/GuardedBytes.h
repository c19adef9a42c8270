// Bytes that end flush against a PAGE_NOACCESS page: a parser that reads
// one byte past what it was given faults. Use it inside a child case
// (ChildProcess.h) so that the fault fails the test.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

class CGuardedBytes
{
public:
    // Room for up to `capacity` bytes before the guard page.
    explicit CGuardedBytes(size_t capacity);
    ~CGuardedBytes();
    CGuardedBytes(const CGuardedBytes&) = delete;
    CGuardedBytes& operator=(const CGuardedBytes&) = delete;

    // True when the allocation and the guard page were set up.
    bool IsValid() const noexcept { return m_guard != nullptr; }
    size_t Capacity() const noexcept { return m_capacity; }

    // Copies `size` bytes (at most Capacity()) so that the last one is the
    // byte before the guard page; returns where they begin.
    const uint8_t* Place(const void* bytes, size_t size) noexcept;

    // The first byte of the guard page.
    uint8_t* End() const noexcept { return m_guard; }

private:
    void* m_base = nullptr;
    uint8_t* m_guard = nullptr;
    size_t m_capacity;
};
