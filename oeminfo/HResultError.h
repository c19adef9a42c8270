// The one exception type of the OEM information service and the readers:
// it carries exactly one HRESULT. Raised through the helpers below, caught
// at the boundary of every operation a caller reaches.
#pragma once

#include <windows.h>

class CHResultError
{
public:
    explicit CHResultError(HRESULT hr) noexcept : m_hr(hr) {}
    HRESULT Code() const noexcept { return m_hr; }

private:
    HRESULT m_hr;
};

[[noreturn]] void ThrowHResult(HRESULT hr);

inline void ThrowIfFailed(HRESULT hr)
{
    if (FAILED(hr))
    {
        ThrowHResult(hr);
    }
}

// Call only inside a catch block: the HRESULT an HRESULT error carries, or
// E_UNEXPECTED for any other exception (an allocation failure among them).
HRESULT ResultFromCaughtException() noexcept;

// Runs body, which returns an HRESULT, and turns whatever it throws into
// the result, so that nothing leaves the calling operation.
template <class TBody>
HRESULT GuardHResult(TBody&& body) noexcept
{
    try
    {
        return body();
    }
    catch (...)
    {
        return ResultFromCaughtException();
    }
}
