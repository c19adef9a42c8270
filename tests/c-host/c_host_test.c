/* A host written in C: loads NUVOEM.dll and calls every operation through
 * the C tables of nuvoem.h. This checks the table layout independently of
 * the C++ compiler that built the library. */
#include "nuvoem.h"

#include <stdio.h>
#include <string.h>
#include <wchar.h>

/* Loads the library from the program's own folder and takes a factory, an information object, a
   system maker object and a linked object through their lives, calling through the C tables. The
   steps form one chain: expected reference and object counts carry over from earlier calls, so an
   added or removed call shifts the numbers after it. A failed CHECK is counted and the run goes
   on, except where the library or its exports are missing. The exit code is 0 when g_failed stays
   0. */
static int g_passed = 0;
static int g_failed = 0;

/* Many conditions make the call under test themselves, so removing a CHECK also removes a step
   that later ones depend on. */
#define CHECK(condition)                                                   \
    do {                                                                   \
        if (condition) { ++g_passed; }                                     \
        else { ++g_failed; printf("FAILED line %d: %s\n", __LINE__, #condition); } \
    } while (0)

/* The host's link: counts what the library does with it. */
typedef struct CountingLink
{
    /* Must stay the first member: the functions below cast the IKroLink pointer straight to
       CountingLink. */
    IKroLink itf;
    LONG refs;
    int attachCalls;
    int detachCalls;
    HMODULE detached;
} CountingLink;

static KRORESULT STDMETHODCALLTYPE LinkQueryInterface(IKroLink* self, const GUID* iid, void** out)
{
    (void)self; (void)iid;
    if (out) *out = NULL;
    return KRO_E_NOINTERFACE;
}
static LONG STDMETHODCALLTYPE LinkAddRef(IKroLink* self) { return ++((CountingLink*)self)->refs; }
/* Reaching 0 frees nothing, because the link is a local variable of main. */
static LONG STDMETHODCALLTYPE LinkRelease(IKroLink* self) { return --((CountingLink*)self)->refs; }
static KRORESULT STDMETHODCALLTYPE LinkReserved(IKroLink* self) { (void)self; return KRO_OK; }
static KRORESULT STDMETHODCALLTYPE LinkDetach(IKroLink* self, HMODULE module)
{
    ((CountingLink*)self)->detachCalls++;
    ((CountingLink*)self)->detached = module;
    return KRO_OK;
}
static KRORESULT STDMETHODCALLTYPE LinkAttach(IKroLink* self, HMODULE module)
{
    (void)module;
    ((CountingLink*)self)->attachCalls++;
    return KRO_OK;
}

/* The order is the binary contract. Slots 0 to 2 are the base calls, 3 to 8 the six reserved ones,
   9 is detach and 10 attach. */
static const IKroLinkVtbl kLinkVtbl = {
    LinkQueryInterface, LinkAddRef, LinkRelease,
    LinkReserved, LinkReserved, LinkReserved, LinkReserved, LinkReserved, LinkReserved,
    LinkDetach, LinkAttach,
};

int main(void)
{
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/') --length;
    wcscpy(path + length, L"NUVOEM.dll");

    HMODULE library = LoadLibraryW(path);
    CHECK(library != NULL);
    if (library == NULL) { printf("0 passed, 1 failed\n"); return 1; }

    PFN_NUVOEM_GET_FACTORY getFactory =
        (PFN_NUVOEM_GET_FACTORY)(void*)GetProcAddress(library, NUVOEM_GET_FACTORY_NAME);
    PFN_NUVOEM_GET_OBJECT_COUNT getObjectCount =
        (PFN_NUVOEM_GET_OBJECT_COUNT)(void*)GetProcAddress(library, NUVOEM_GET_OBJECT_COUNT_NAME);
    CHECK(getFactory != NULL && getObjectCount != NULL);
    if (getFactory == NULL || getObjectCount == NULL) { printf("%d passed, %d failed\n", g_passed, g_failed); return 1; }

    /* The baseline that the last count must return to. */
    CHECK(getObjectCount() == 0);

    IKroFactory2* factory = NULL;
    CHECK(getFactory(&CLSID_NUVOEMInfoAll, (void**)&factory) == KRO_OK);
    /* An interface id is refused as a class id. The live factory pointer is passed as the output,
       and the steps below need it unchanged. */
    CHECK(getFactory(&IID_IKroFactory2, (void**)&factory) == KRO_E_INVALIDARG);
    CHECK(getObjectCount() == 1);

    /* IKroBase slots on the factory. */
    IKroFactory* asFactory = NULL;
    /* The query adds the second reference, which is why AddRef then gives 3. */
    CHECK(factory->lpVtbl->QueryInterface(factory, &IID_IKroFactory, (void**)&asFactory) == KRO_OK);
    CHECK((void*)asFactory == (void*)factory);
    CHECK(asFactory->lpVtbl->AddRef(asFactory) == 3);
    CHECK(asFactory->lpVtbl->Release(asFactory) == 2);
    /* One reference remains, owned through factory. asFactory is the same address and stays usable
       until factory is released. */
    CHECK(asFactory->lpVtbl->Release(asFactory) == 1);

    /* CreateInstance through IKroFactory's slot 3. */
    INUVOEMInfoAll* info = NULL;
    CHECK(asFactory->lpVtbl->CreateInstance(asFactory, &IID_INUVOEMInfoAll, (void**)&info) == KRO_OK);
    CHECK(info != NULL);
    CHECK(getObjectCount() == 2);

    /* The object's own table. */
    IKroBase* base = NULL;
    CHECK(info->lpVtbl->QueryInterface(info, &IID_IKroBase, (void**)&base) == KRO_OK);
    CHECK((void*)base == (void*)info);
    CHECK(base->lpVtbl->Release(base) == 1);
    /* base still holds the old address from the query above, so the null check that follows proves
       that a failed query clears its output. */
    CHECK(info->lpVtbl->QueryInterface(info, &IID_IKroFactory, (void**)&base) == KRO_E_NOINTERFACE);
    CHECK(base == NULL);

    wchar_t buffer[40];
    wmemset(buffer, L'#', 40);
    CHECK(info->lpVtbl->GetOEMVendorTag(info, L"003", NULL, 0) == E_POINTER);
    /* 33 characters are refused as too few, while 40 pass the size check and fail on the code
       itself. The '#' fill shows whether a failed call wrote to the buffer. */
    CHECK(info->lpVtbl->GetOEMVendorTag(info, L"003", buffer, 33) == HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    CHECK(info->lpVtbl->GetOEMVendorTag(info, L"003", buffer, 40) == E_FAIL);
    CHECK(buffer[0] == L'#' && buffer[39] == L'#');

    /* The system maker object, through its own C table. */
    INUVOEMSystemMaker* maker = NULL;
    CHECK(info->lpVtbl->QueryInterface(info, &IID_INUVOEMSystemMaker, (void**)&maker) == KRO_OK);
    CHECK(maker != NULL && (void*)maker != (void*)info);
    /* Factory, information object and system maker: the query made a separate object. */
    CHECK(getObjectCount() == 3);
    CHECK(maker->lpVtbl->QueryInterface(maker, &IID_IKroBase, (void**)&base) == KRO_OK);
    CHECK((void*)base == (void*)maker);
    CHECK(base->lpVtbl->Release(base) == 1);
    CHECK(maker->lpVtbl->QueryInterface(maker, &IID_INUVOEMInfoAll, (void**)&base) == KRO_E_NOINTERFACE);
    CHECK(base == NULL);
    {
        wchar_t code[NUVOEM_VENDOR_CODE_CHARS];
        wchar_t name[NUVOEM_MIN_MANUFACTURER_CHARS];
        HRESULT hr;
        wmemset(code, L'#', NUVOEM_VENDOR_CODE_CHARS);
        wmemset(name, L'#', NUVOEM_MIN_MANUFACTURER_CHARS);
        CHECK(maker->lpVtbl->GetSystemMaker(maker, NULL, 4, name, 65) == E_POINTER);
        /* The code buffer is large enough here, so the 64 characters for the name cause the error. */
        CHECK(maker->lpVtbl->GetSystemMaker(maker, code, 4, name, 64) == HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
        CHECK(code[0] == L'#' && name[0] == L'#');
        hr = maker->lpVtbl->GetSystemMaker(maker, code, NUVOEM_VENDOR_CODE_CHARS, name, NUVOEM_MIN_MANUFACTURER_CHARS);
        /* What the firmware names depends on the machine; the result is one of these. */
        if (hr == S_OK || hr == NUVOEM_S_UNKNOWN_MAKER)
        {
            /* A known maker has a three-letter code; an unknown one gets an empty string, not an
               untouched buffer. */
            CHECK(wcslen(code) == (hr == S_OK ? 3u : 0u));
            CHECK(wcslen(name) < NUVOEM_MIN_MANUFACTURER_CHARS);
        }
        else
        {
            CHECK(hr == NUVOEM_E_NO_MAKER || hr == NUVOEM_E_BAD_SMBIOS);
            CHECK(code[0] == L'#' && name[0] == L'#');
        }
    }
    /* The system maker object holds the OEM information object. */
    CHECK(info->lpVtbl->Release(info) == 1);
    /* Still 3, because maker keeps the information object alive. Releasing maker ends both and
       leaves the factory, hence 1. */
    CHECK(getObjectCount() == 3);
    CHECK(maker->lpVtbl->Release(maker) == 0);
    CHECK(getObjectCount() == 1);

    /* CreateLinkedInstance, slot 4, with a link written in C. */
    CountingLink link;
    memset(&link, 0, sizeof(link));
    link.itf.lpVtbl = &kLinkVtbl;
    /* The reference main holds. Creation raises it to 2, and releasing the object brings it back
       to 1. */
    link.refs = 1;
    CHECK(factory->lpVtbl->CreateLinkedInstance(factory, &IID_INUVOEMInfoAll, (void**)&info, &link.itf) == KRO_OK);
    CHECK(link.refs == 2);
    CHECK(link.attachCalls == 0);
    CHECK(info->lpVtbl->Release(info) == 0);
    CHECK(link.detachCalls == 1);
    /* The link is handed the same module handle that LoadLibraryW returned. */
    CHECK(link.detached == library);
    CHECK(link.refs == 1);

    CHECK(factory->lpVtbl->Release(factory) == 0);
    /* Checked before unloading, since a live object's table would point into unmapped code
       afterwards. */
    CHECK(getObjectCount() == 0);
    FreeLibrary(library);

    printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
