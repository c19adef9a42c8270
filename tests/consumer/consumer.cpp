// Calls the exports through the import library, as a linked host does.
#include <nuvoem.h>

#include <cstdio>

// Creates an information object through the linked exports, asks it for the tag of an unknown
// code, and exits with 0 when that gives E_FAIL and no objects remain.
int main()
{
    void* factory = nullptr;
    if (GetFactory(&CLSID_NUVOEMInfoAll, &factory) != KRO_OK || GetObjectCount() != 1)
    {
        std::printf("consumer: GetFactory failed\n");
        return 1;
    }
    void* object = nullptr;
    const KRORESULT created = static_cast<IKroFactory2*>(factory)->CreateInstance(&IID_INUVOEMInfoAll, &object);
    // Released before created is tested, so both outcomes give the factory back; the object is
    // then used without it.
    static_cast<IKroFactory2*>(factory)->Release();
    if (created != KRO_OK)
    {
        std::printf("consumer: CreateInstance failed\n");
        return 1;
    }
    wchar_t tag[64] = L"";
    const HRESULT hr = static_cast<INUVOEMInfoAll*>(object)->GetOEMVendorTag(L"003", tag, 64);
    static_cast<INUVOEMInfoAll*>(object)->Release();
    std::printf("consumer: unknown code gives 0x%08lX, %ld objects left\n",
                static_cast<unsigned long>(hr), GetObjectCount());
    return hr == E_FAIL && GetObjectCount() == 0 ? 0 : 1;
}
