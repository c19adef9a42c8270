/*
 * Holds the one buffer check that the dispatcher and the readers' guarded entry both run first.
 */
#include "NUVOEMVendorTag.h"

HRESULT CheckTagBuffer(const wchar_t* buffer, uint32_t bufferChars) noexcept
{
    if (buffer == nullptr)
    {
        return E_POINTER;
    }
    if (bufferChars < NUVOEM_MIN_TAG_CHARS)
    {
        return HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER);
    }
    return S_OK;
}
