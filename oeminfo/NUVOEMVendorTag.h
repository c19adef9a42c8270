// The reader base that every maker's vendor tag reader derives from, and
// the buffer convention they share.
#pragma once

#include "HResultError.h"
#include "NUVOEMTagSteps.h"
#include "nuvoem.h"

#include <cstdint>

// The buffer checks, in their order: a null buffer gives E_POINTER, then a
// capacity below NUVOEM_MIN_TAG_CHARS gives
// HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER); S_OK when both pass.
HRESULT CheckTagBuffer(const wchar_t* buffer, uint32_t bufferChars) noexcept;

// Stateless: a reader holds nothing of the maker's source between calls,
// only where to tell its steps, which is nowhere unless a host asked why.
// GetTag writes the maker's tag into buffer (bufferChars UTF-16 characters,
// terminator included).
class CNUVOEMVendorTag
{
public:
    explicit CNUVOEMVendorTag(CNUVOEMTagSteps steps = CNUVOEMTagSteps()) noexcept : m_steps(steps) {}
    virtual ~CNUVOEMVendorTag() = default;
    virtual HRESULT GetTag(wchar_t* buffer, uint32_t bufferChars) = 0;

protected:
    // The entry of every reader operation: the buffer checks, then body
    // (which returns an HRESULT) under the guard that turns a throw into
    // the result. Nothing leaves it.
    template <class TBody>
    static HRESULT Enter(const wchar_t* buffer, uint32_t bufferChars, TBody&& body) noexcept
    {
        const HRESULT checked = CheckTagBuffer(buffer, bufferChars);
        return FAILED(checked) ? checked : GuardHResult(body);
    }

    const CNUVOEMTagSteps m_steps;
};
