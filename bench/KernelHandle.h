// The benchmark's owner of one kernel handle.
#pragma once

#include <windows.h>

// Owns one kernel handle; null and INVALID_HANDLE_VALUE are both empty.
class CKernelHandle
{
public:
    explicit CKernelHandle(HANDLE handle = nullptr) noexcept : m_handle(handle) {}
    ~CKernelHandle() { Close(); }
    CKernelHandle(const CKernelHandle&) = delete;
    CKernelHandle& operator=(const CKernelHandle&) = delete;

    HANDLE Get() const noexcept { return m_handle; }
    HANDLE* Receive() noexcept { return &m_handle; }
    void Close() noexcept
    {
        if (m_handle != nullptr && m_handle != INVALID_HANDLE_VALUE)
        {
            CloseHandle(m_handle);
        }
        m_handle = nullptr;
    }

private:
    HANDLE m_handle;
};
