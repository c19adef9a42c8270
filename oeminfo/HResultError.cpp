#include "HResultError.h"

void ThrowHResult(HRESULT hr)
{
    throw CHResultError(hr);
}

HRESULT ResultFromCaughtException() noexcept
{
    try
    {
        throw;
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
