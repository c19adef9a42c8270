/*
 * Reserves whole data pages plus one more page that is made inaccessible, then places data
 * backwards from that boundary.
 */
#include "GuardedBytes.h"

#include <cstring>

CGuardedBytes::CGuardedBytes(size_t capacity) : m_capacity(capacity)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    // Rounds up: with 4096-byte pages, 100 bytes take one data page, and Place puts them at offset
    // 3996. A capacity of 0 leaves just the guard page.
    const size_t dataPages = (capacity + page - 1) / page;
    m_base = VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (m_base == nullptr)
    {
        return;
    }
    uint8_t* const guard = static_cast<uint8_t*>(m_base) + dataPages * page;
    DWORD old = 0;
    if (VirtualProtect(guard, page, PAGE_NOACCESS, &old))
    {
        m_guard = guard;
    }
}

CGuardedBytes::~CGuardedBytes()
{
    if (m_base != nullptr)
    {
        VirtualFree(m_base, 0, MEM_RELEASE);
    }
}

const uint8_t* CGuardedBytes::Place(const void* bytes, size_t size) noexcept
{
    // Needs IsValid(), since the start is counted back from the guard page.
    uint8_t* const start = m_guard - size;
    if (size != 0)
    {
        std::memcpy(start, bytes, size);
    }
    return start;
}
