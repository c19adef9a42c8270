#include "FirmwareSmbiosTable.h"

#include "SmbiosTable.h"

namespace
{
constexpr DWORD kRawSmbiosProvider = 0x52534D42;  // 'RSMB'
// The size is asked for again only when the table grew between the calls.
constexpr int kReadAttempts = 3;

// A call that gave no bytes: the system's error, or no table when it
// names none.
HRESULT NoTableResult() noexcept
{
    const DWORD error = GetLastError();
    return error != ERROR_SUCCESS ? HRESULT_FROM_WIN32(error) : NUVOEM_E_NO_MAKER;
}
} // namespace

HRESULT CFirmwareSmbiosTable::Read()
{
    for (int attempt = 0; attempt < kReadAttempts; ++attempt)
    {
        SetLastError(ERROR_SUCCESS);
        const UINT needed = GetSystemFirmwareTable(kRawSmbiosProvider, 0, nullptr, 0);
        if (needed == 0)
        {
            return NoTableResult();
        }
        if (needed > kSmbiosRawHeaderBytes + kMaxSmbiosTableBytes)
        {
            return NUVOEM_E_BAD_SMBIOS;
        }
        m_bytes.reset(new uint8_t[needed]);
        m_size = 0;
        SetLastError(ERROR_SUCCESS);
        const UINT written = GetSystemFirmwareTable(kRawSmbiosProvider, 0, m_bytes.get(), needed);
        if (written == 0)
        {
            return NoTableResult();
        }
        if (written <= needed)
        {
            m_size = written;
            return S_OK;
        }
    }
    return NUVOEM_E_BAD_SMBIOS;
}
