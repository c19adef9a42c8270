// GoogleTest's thread start signal, on a Win32 event: its own needs
// std::mutex and std::condition_variable, which the toolchain's win32
// thread model lacks. Force-included ahead of GoogleTest's headers, which
// then take this one (GTEST_HAS_NOTIFICATION_).
#pragma once

#ifdef __cplusplus
#include <windows.h>

namespace testing
{
namespace internal
{
class Notification
{
public:
    Notification() : m_event(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { CloseHandle(m_event); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { SetEvent(m_event); }
    void WaitForNotification() { WaitForSingleObject(m_event, INFINITE); }

private:
    HANDLE m_event;
};
} // namespace internal
} // namespace testing
#endif
