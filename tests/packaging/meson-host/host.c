/* Calls the exports through the import library pkg-config names, in C. */
#define COBJMACROS
#include <nuvoem.h>

#include <stdio.h>

int main(void)
{
    IKroFactory2* factory = NULL;
    INUVOEMInfoAll* info = NULL;
    wchar_t tag[64] = L"";
    HRESULT hr;
    if (GetFactory(&CLSID_NUVOEMInfoAll, (void**)&factory) != KRO_OK)
    {
        printf("meson host: GetFactory failed\n");
        return 1;
    }
    if (IKroFactory2_CreateInstance(factory, &IID_INUVOEMInfoAll, (void**)&info) != KRO_OK)
    {
        IKroFactory2_Release(factory);
        printf("meson host: CreateInstance failed\n");
        return 1;
    }
    IKroFactory2_Release(factory);
    hr = INUVOEMInfoAll_GetOEMVendorTag(info, L"003", tag, 64);
    INUVOEMInfoAll_Release(info);
    printf("meson host: unknown code gives 0x%08lX, %ld objects left\n", (unsigned long)hr, (long)GetObjectCount());
    return hr == E_FAIL && GetObjectCount() == 0 ? 0 : 1;
}
