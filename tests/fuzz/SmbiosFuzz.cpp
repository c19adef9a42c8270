// libFuzzer target: the SMBIOS walker over any bytes, as the firmware
// hands them over. AddressSanitizer sees every read outside them; the
// checks below hold the walker to its header's promises.
#include "SmbiosTable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so that a read one past it is
    // a heap overflow.
    std::vector<uint8_t> bytes(data, data + size);
    const uint8_t* const first = bytes.empty() ? nullptr : bytes.data();
    CSmbiosText text = {reinterpret_cast<const uint8_t*>(1), 12345};
    const HRESULT result = FindSmbiosManufacturer(first, bytes.size(), &text);
    if (result == S_OK)
    {
        // The name lies inside the data, is not empty and holds no NUL.
        if (text.length == 0 || text.bytes < first || text.bytes + text.length > first + bytes.size() ||
            std::memchr(text.bytes, 0, text.length) != nullptr)
        {
            std::abort();
        }
    }
    else if (result != NUVOEM_E_NO_MAKER && result != NUVOEM_E_BAD_SMBIOS)
    {
        std::abort();
    }
    else if (text.bytes != reinterpret_cast<const uint8_t*>(1) || text.length != 12345)
    {
        // Written only on S_OK.
        std::abort();
    }
    return 0;
}
