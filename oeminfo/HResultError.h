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

// Runs body, which returns an HRESULT, and turns whatever it throws into
// the result, so that nothing leaves the calling operation: the HRESULT an
// HRESULT error carries, or E_UNEXPECTED for any other exception (an
// allocation failure among them). Both are caught here, not rethrown to a
// helper: every rethrow unwinds the stack once more.
template <class TBody>
HRESULT GuardHResult(TBody&& body) noexcept
{
    try
    {
        return body();
    }
    catch (const CHResultError& error)
    {
        return error.Code();
    }
    catch (...)
    {
        return E_UNEXPECTED;
    }
}
