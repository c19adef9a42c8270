/* The cases both ABI hosts run, in this order, so that the C and the C++
 * host write the same transcript. */
#ifndef HOST_CASES_H
#define HOST_CASES_H

#include "host_runtime.h"

typedef struct HostIdentityCase
{
    const char* name;
    const GUID* iid;
    KRORESULT expected;
} HostIdentityCase;

/* Classes GetFactory does not serve: a wrong class is an invalid argument. */
static const HostIdentityCase kHostRefusedClasses[] = {
    {"null", NULL, KRO_E_INVALIDARG},
    {"IID_IKroFactory2", &IID_IKroFactory2, KRO_E_INVALIDARG},
    {"IID_IKroBase", &IID_IKroBase, KRO_E_INVALIDARG},
};

static const HostIdentityCase kHostFactoryIdentities[] = {
    {"IID_IKroBase", &IID_IKroBase, KRO_OK},
    {"IID_IKroFactory", &IID_IKroFactory, KRO_OK},
    {"IID_IKroFactory2", &IID_IKroFactory2, KRO_OK},
    {"IID_INUVOEMInfoAll", &IID_INUVOEMInfoAll, KRO_E_NOINTERFACE},
    {"null", NULL, KRO_E_INVALIDARG},
};

static const HostIdentityCase kHostObjectIdentities[] = {
    {"IID_IKroBase", &IID_IKroBase, KRO_OK},
    {"IID_INUVOEMInfoAll", &IID_INUVOEMInfoAll, KRO_OK},
    {"IID_IKroFactory", &IID_IKroFactory, KRO_E_NOINTERFACE},
    {"IID_IKroFactory2", &IID_IKroFactory2, KRO_E_NOINTERFACE},
    {"null", NULL, KRO_E_INVALIDARG},
};

/* The interfaces of the OEM information object and of the tear-offs it
 * hands out: each answers every one of them, and IKroBase is one pointer
 * whichever it is asked from. */
static const HostIdentityCase kHostPairInterfaces[] = {
    {"IID_IKroBase", &IID_IKroBase, KRO_OK},
    {"IID_INUVOEMInfoAll", &IID_INUVOEMInfoAll, KRO_OK},
    {"IID_INUVOEMSystemMaker", &IID_INUVOEMSystemMaker, KRO_OK},
    {"IID_INUVOEMExplain", &IID_INUVOEMExplain, KRO_OK},
};

/* The interfaces behind which the OEM information object hands out an
 * object of its own, a tear-off. */
static int HostIsTearOff(const GUID* iid)
{
    return iid == &IID_INUVOEMSystemMaker || iid == &IID_INUVOEMExplain;
}

/* What CreateInstance and CreateLinkedInstance are asked for. */
static const HostIdentityCase kHostCreatedIdentities[] = {
    {"IID_INUVOEMInfoAll", &IID_INUVOEMInfoAll, KRO_OK},
    {"IID_IKroBase", &IID_IKroBase, KRO_OK},
    {"IID_IKroFactory", &IID_IKroFactory, KRO_E_NOINTERFACE},
    {"null", NULL, KRO_E_INVALIDARG},
};

#define HOST_TAG_CHARS 40u

typedef struct HostTagCase
{
    const char* name;
    const wchar_t* code;
    int nullBuffer;
    uint32_t bufferChars;
    HRESULT expected;
    /* The buffer must keep its fill: the checks come before any reader. */
    int untouched;
} HostTagCase;

/* Unknown codes and the buffer checks first; then the makers' codes, whose
 * results are what the Wine prefix holds (recorded, not checked). */
static const HostTagCase kHostTagCases[] = {
    {"\"003\", null buffer", L"003", 1, 0, E_POINTER, 1},
    {"\"003\", 33 characters", L"003", 0, NUVOEM_MIN_TAG_CHARS - 1,
     HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), 1},
    {"\"001\", 33 characters", NUVOEM_VENDOR_DELL, 0, NUVOEM_MIN_TAG_CHARS - 1,
     HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), 1},
    {"\"003\", 34 characters", L"003", 0, NUVOEM_MIN_TAG_CHARS, E_FAIL, 1},
    {"null code", NULL, 0, NUVOEM_MIN_TAG_CHARS, E_FAIL, 1},
    {"\"0001\"", L"0001", 0, HOST_TAG_CHARS, E_FAIL, 1},
    {"\"001\"", NUVOEM_VENDOR_DELL, 0, HOST_TAG_CHARS, HOST_NOT_CHECKED, 0},
    {"\"002\"", NUVOEM_VENDOR_HP, 0, HOST_TAG_CHARS, HOST_NOT_CHECKED, 0},
    {"\"016\"", NUVOEM_VENDOR_GATEWAY, 0, HOST_TAG_CHARS, HOST_NOT_CHECKED, 0},
    {"\"006\"", NUVOEM_VENDOR_INTEL, 0, HOST_TAG_CHARS, HOST_NOT_CHECKED, 0},
};

#endif /* HOST_CASES_H */
