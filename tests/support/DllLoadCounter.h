// Counts the DLLs the loader maps into this process, through the loader's
// own notifications (ntdll's LdrRegisterDllNotification, which Wine has
// too): a library loaded and freed within one call is counted, although
// no module handle before or after the call shows it. The system
// libraries, those of the system folder (for a 32-bit process on 64-bit
// Windows, and under Wine, SysWOW64), are counted apart.
#pragma once

#include <windows.h>
#include <winternl.h>

#include <cwchar>

class CDllLoadCounter
{
public:
    // watched: a base name, such as L"shell32.dll", whose loads are also
    // counted apart; null for none.
    explicit CDllLoadCounter(const wchar_t* watched = nullptr) noexcept : m_watched(watched)
    {
        const UINT folderChars = GetSystemDirectoryW(m_systemFolder, MAX_PATH);
        m_systemFolderChars = folderChars < MAX_PATH ? folderChars : 0;
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        const auto registerFunction = reinterpret_cast<RegisterFunction>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrRegisterDllNotification")));
        m_unregister = reinterpret_cast<UnregisterFunction>(
            reinterpret_cast<void*>(GetProcAddress(ntdll, "LdrUnregisterDllNotification")));
        if (registerFunction == nullptr || m_unregister == nullptr
            || registerFunction(0, &CDllLoadCounter::Notify, this, &m_cookie) < 0)
        {
            m_cookie = nullptr;
        }
    }
    ~CDllLoadCounter()
    {
        if (m_cookie != nullptr)
        {
            m_unregister(m_cookie);
        }
    }
    CDllLoadCounter(const CDllLoadCounter&) = delete;
    CDllLoadCounter& operator=(const CDllLoadCounter&) = delete;

    bool IsCounting() const noexcept { return m_cookie != nullptr; }
    // Every DLL loaded since construction; the system folder's; the
    // watched one's alone.
    LONG Loads() const noexcept { return InterlockedCompareExchange(&m_loads, 0, 0); }
    LONG SystemLoads() const noexcept { return InterlockedCompareExchange(&m_systemLoads, 0, 0); }
    LONG WatchedLoads() const noexcept { return InterlockedCompareExchange(&m_watchedLoads, 0, 0); }

private:
    // The loader's notification data; loaded and unloaded share the layout.
    struct NotificationData
    {
        ULONG flags;
        const UNICODE_STRING* fullDllName;
        const UNICODE_STRING* baseDllName;
        PVOID dllBase;
        ULONG sizeOfImage;
    };
    static constexpr ULONG kReasonLoaded = 1;
    using NotificationFunction = VOID(CALLBACK*)(ULONG reason, const NotificationData* data, PVOID context);
    using RegisterFunction = NTSTATUS(NTAPI*)(ULONG flags, NotificationFunction function, PVOID context,
                                              PVOID* cookie);
    using UnregisterFunction = NTSTATUS(NTAPI*)(PVOID cookie);

    // Runs under the loader lock: counts, and calls nothing.
    static VOID CALLBACK Notify(ULONG reason, const NotificationData* data, PVOID context)
    {
        auto* const self = static_cast<CDllLoadCounter*>(context);
        if (reason != kReasonLoaded)
        {
            return;
        }
        InterlockedIncrement(&self->m_loads);
        const UNICODE_STRING* const path = data->fullDllName;
        const size_t folderChars = self->m_systemFolderChars;
        if (folderChars != 0 && path->Length / sizeof(wchar_t) > folderChars
            && _wcsnicmp(path->Buffer, self->m_systemFolder, folderChars) == 0 && path->Buffer[folderChars] == L'\\')
        {
            InterlockedIncrement(&self->m_systemLoads);
        }
        const UNICODE_STRING* const name = data->baseDllName;
        const size_t chars = name->Length / sizeof(wchar_t);
        if (self->m_watched != nullptr && chars == std::wcslen(self->m_watched)
            && _wcsnicmp(name->Buffer, self->m_watched, chars) == 0)
        {
            InterlockedIncrement(&self->m_watchedLoads);
        }
    }

    const wchar_t* const m_watched;
    wchar_t m_systemFolder[MAX_PATH] = L"";
    size_t m_systemFolderChars = 0;
    UnregisterFunction m_unregister = nullptr;
    PVOID m_cookie = nullptr;
    mutable LONG volatile m_loads = 0;
    mutable LONG volatile m_systemLoads = 0;
    mutable LONG volatile m_watchedLoads = 0;
};
