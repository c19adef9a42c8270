#include "GuardedBuffer.h"

CGuardedBuffer::CGuardedBuffer(size_t chars) : m_chars(chars)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    const size_t bytes = chars * sizeof(wchar_t);
    const size_t dataPages = (bytes + page - 1) / page;
    m_base = VirtualAlloc(nullptr, (dataPages + 1) * page, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (m_base == nullptr)
    {
        return;
    }
    char* const guard = static_cast<char*>(m_base) + dataPages * page;
    DWORD old = 0;
    if (!VirtualProtect(guard, page, PAGE_NOACCESS, &old))
    {
        return;
    }
    m_data = reinterpret_cast<wchar_t*>(guard - bytes);
}

CGuardedBuffer::~CGuardedBuffer()
{
    if (m_base != nullptr)
    {
        VirtualFree(m_base, 0, MEM_RELEASE);
    }
}
