/*
 * Holds the one throw behind ThrowIfFailed, outside the inlined check.
 */
#include "HResultError.h"

void ThrowHResult(HRESULT hr)
{
    throw CHResultError(hr);
}
