// A host process that asks one code through NUVOEM.dll and exits: loads the
// library, creates the object, asks the code, releases both, unloads.
// Its bare twin (BareTwin.cpp) is built the same way.
//
//   nuvoem_cold_host CODE
//
// Exit status 0 when a tag came back, 1 when none did, 2 when the library
// would not load.
#include "nuvoem.h"
#include "support/NuvoemLibrary.h"

namespace
{
const uint32_t kTagChars = 256;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc != 2)
    {
        return 2;
    }
    wchar_t tag[kTagChars] = L"";
    HRESULT hr = E_FAIL;
    {
        const CNuvoemLibrary nuvoem(L"..\\NUVOEM.dll");
        if (!nuvoem.IsLoaded())
        {
            return 2;
        }
        if (INUVOEMInfoAll* const info = nuvoem.CreateInfoAll())
        {
            hr = info->GetOEMVendorTag(argv[1], tag, kTagChars);
            info->Release();
        }
    }
    return SUCCEEDED(hr) && tag[0] != L'\0' ? 0 : 1;
}
