// The native fuzz build's stand-in for the public header: only the result
// type and the codes the pure parsers return, with the header's values.
// The parsers' own sources compile unchanged against it.
#pragma once

#include <cstdint>

typedef int32_t HRESULT;
#define S_OK ((HRESULT)0)
#define NUVOEM_E_NO_MAKER ((HRESULT)0x80040201L)
#define NUVOEM_E_BAD_SMBIOS ((HRESULT)0x8007000DL)
