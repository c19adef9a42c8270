// Allocation failures on the way to and through INUVOEMSystemMaker: the
// query reports KRO_E_OUTOFMEMORY with the counts unchanged, the firmware
// read E_UNEXPECTED with the buffers unchanged.
#include "KroFactoryImpl.h"
#include "NUVOEMInfoAll.h"
#include "support/FailingAllocator.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace
{
TEST(SystemMakerAllocationFailure, QueryAndReadReportIt)
{
    CNUVOEMInfoAll* const info = KroNewObject<CNUVOEMInfoAll>();
    ASSERT_NE(nullptr, info);
    INUVOEMInfoAll* const itf = info;
    itf->AddRef();
    const LONG before = Kro::ModuleObjectCount();

    void* out = reinterpret_cast<void*>(1);
    {
        CFailAllocationAfter failing(0);
        EXPECT_EQ(KRO_E_OUTOFMEMORY, itf->QueryInterface(&IID_INUVOEMSystemMaker, &out));
    }
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(before, Kro::ModuleObjectCount());
    EXPECT_EQ(2, itf->AddRef()) << "no reference left behind on the OEM information object";
    itf->Release();

    ASSERT_EQ(KRO_OK, itf->QueryInterface(&IID_INUVOEMSystemMaker, &out));
    auto* const maker = static_cast<INUVOEMSystemMaker*>(out);
    wchar_t code[NUVOEM_VENDOR_CODE_CHARS];
    wchar_t name[NUVOEM_MIN_MANUFACTURER_CHARS];
    std::wmemset(code, L'#', NUVOEM_VENDOR_CODE_CHARS);
    std::wmemset(name, L'#', NUVOEM_MIN_MANUFACTURER_CHARS);
    HRESULT hr;
    {
        CFailAllocationAfter failing(0);
        hr = maker->GetSystemMaker(code, NUVOEM_VENDOR_CODE_CHARS, name, NUVOEM_MIN_MANUFACTURER_CHARS);
    }
    // Wine always hands over a table, so its bytes are allocated.
    EXPECT_TRUE(CFailAllocationAfter::Failed());
    EXPECT_EQ(E_UNEXPECTED, hr);
    EXPECT_EQ(L'#', code[0]);
    EXPECT_EQ(L'#', name[0]);
    EXPECT_EQ(0, maker->Release());
    EXPECT_EQ(0, itf->Release());
    EXPECT_EQ(before - 1, Kro::ModuleObjectCount());
}
} // namespace
