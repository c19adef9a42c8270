// A Win32 thread that runs a function and is joined by its owner: the
// toolchain's win32 thread model has no std::thread.
#pragma once

#include <windows.h>

#include <functional>
#include <utility>

class CTestThread
{
public:
    explicit CTestThread(std::function<void()> body) : m_body(std::move(body))
    {
        m_thread = CreateThread(nullptr, 0, &CTestThread::Run, this, 0, nullptr);
    }
    ~CTestThread() { Join(); }
    CTestThread(const CTestThread&) = delete;
    CTestThread& operator=(const CTestThread&) = delete;

    bool IsRunning() const noexcept { return m_thread != nullptr; }

    void Join() noexcept
    {
        if (m_thread != nullptr)
        {
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
            m_thread = nullptr;
        }
    }

private:
    static DWORD WINAPI Run(void* self)
    {
        static_cast<CTestThread*>(self)->m_body();
        return 0;
    }

    std::function<void()> m_body;
    HANDLE m_thread = nullptr;
};
