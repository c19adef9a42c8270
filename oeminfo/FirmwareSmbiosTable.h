// This computer's SMBIOS raw data, read afresh from the firmware table
// provider 'RSMB' (GetSystemFirmwareTable), and the owner of its bytes.
#pragma once

#include "nuvoem.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class CFirmwareSmbiosTable
{
public:
    // S_OK with the bytes; the system's error (HRESULT_FROM_WIN32) when
    // it hands over no table, NUVOEM_E_NO_MAKER should it name none;
    // NUVOEM_E_BAD_SMBIOS when it is larger than the library reads
    // or keeps growing between the calls. A failed allocation throws.
    HRESULT Read();

    const uint8_t* Data() const noexcept { return m_bytes.get(); }
    size_t Size() const noexcept { return m_size; }

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_size = 0;
};
