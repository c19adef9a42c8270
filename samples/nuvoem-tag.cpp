// nuvoem-tag: asks NUVOEM.dll for the vendor tag of each maker it knows and
// prints the result code and the tag.
#include "nuvoem.h"

#include <cstdio>
#include <cwchar>

namespace
{
struct VendorName
{
    const wchar_t* code;
    const wchar_t* maker;
};

const VendorName kVendors[] = {
    {L"001", L"Dell"},
    {L"002", L"HP"},
    {L"016", L"Gateway"},
    {L"006", L"Intel"},
};

// Two readers leave the buffer as it was when the maker's source holds no
// tag, so the buffer starts as an empty string.
const uint32_t kTagChars = 256;
} // namespace

int wmain(int, wchar_t**)
{
    HMODULE library = LoadLibraryW(L"NUVOEM.dll");
    if (library == nullptr)
    {
        std::fwprintf(stderr, L"nuvoem-tag: cannot load NUVOEM.dll (error %lu)\n", GetLastError());
        return 2;
    }
    auto getFactory = reinterpret_cast<PFN_NUVOEM_GET_FACTORY>(
        reinterpret_cast<void*>(GetProcAddress(library, NUVOEM_GET_FACTORY_NAME)));
    if (getFactory == nullptr)
    {
        std::fwprintf(stderr, L"nuvoem-tag: NUVOEM.dll lacks GetFactory\n");
        FreeLibrary(library);
        return 2;
    }

    IKroFactory2* factory = nullptr;
    INUVOEMInfoAll* info = nullptr;
    KRORESULT kr = getFactory(&CLSID_NUVOEMInfoAll, reinterpret_cast<void**>(&factory));
    if (KRO_SUCCEEDED(kr))
    {
        kr = factory->CreateInstance(&IID_INUVOEMInfoAll, reinterpret_cast<void**>(&info));
        factory->Release();
    }
    if (KRO_FAILED(kr))
    {
        std::fwprintf(stderr, L"nuvoem-tag: cannot create the OEM information object (0x%08lX)\n",
                      static_cast<unsigned long>(kr));
        FreeLibrary(library);
        return 1;
    }

    int status = 0;
    for (const VendorName& vendor : kVendors)
    {
        wchar_t tag[kTagChars] = L"";
        const HRESULT hr = info->GetOEMVendorTag(vendor.code, tag, kTagChars);
        std::wprintf(L"%ls %-8ls 0x%08lX  %ls\n", vendor.code, vendor.maker,
                     static_cast<unsigned long>(hr), SUCCEEDED(hr) ? tag : L"");
        if (FAILED(hr))
        {
            status = 1;
        }
    }
    info->Release();
    FreeLibrary(library);
    return status;
}
