/*
 * Places a wchar_t array at the end of a CGuardedBytes block.
 */
#include "GuardedBuffer.h"

CGuardedBuffer::CGuardedBuffer(size_t chars) : m_bytes(chars * sizeof(wchar_t)), m_chars(chars)
{
    if (m_bytes.IsValid())
    {
        m_data = reinterpret_cast<wchar_t*>(m_bytes.End() - chars * sizeof(wchar_t));
    }
}
