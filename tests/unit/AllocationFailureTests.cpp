// Allocation failures: the global operator new of this program fails on
// demand (support/FailingAllocator). The framework reports KRO_E_OUTOFMEMORY with the count unchanged;
// the dispatch reports E_UNEXPECTED.
#include "KroFactoryImpl.h"
#include "NUVOEMInfoAll.h"
#include "NUVOEMVendorTable.h"
#include "support/FailingAllocator.h"

#include <gtest/gtest.h>


namespace
{
// Succeeds without touching the buffer, so the dispatch test can tell whether anything else wrote
// to it.
class CAnyReader : public CNUVOEMVendorTag
{
public:
    using CNUVOEMVendorTag::CNUVOEMVendorTag;
    HRESULT GetTag(wchar_t*, uint32_t) override { return S_OK; }
};

TEST(AllocationFailure, GetFactoryReportsOutOfMemory)
{
    const LONG before = Kro::ModuleObjectCount();
    // A non-null marker that is never dereferenced; it would reveal a write of null as well as of
    // a real pointer.
    void* factory = reinterpret_cast<void*>(1);
    {
        // Arms the very next allocation on this thread. The inner scope disarms it before the
        // remaining checks, whose own allocations must not fail.
        CFailAllocationAfter failing(0);
        EXPECT_EQ(KRO_E_OUTOFMEMORY, GetFactory(&CLSID_NUVOEMInfoAll, &factory));
    }
    EXPECT_EQ(reinterpret_cast<void*>(1), factory) << "not written";
    EXPECT_EQ(before, Kro::ModuleObjectCount());
}

TEST(AllocationFailure, CreationReportsOutOfMemoryAndStoresNull)
{
    void* factoryOut = nullptr;
    ASSERT_EQ(KRO_OK, GetFactory(&CLSID_NUVOEMInfoAll, &factoryOut));
    auto* factory = static_cast<IKroFactory2*>(factoryOut);
    // Counted after the factory was made, so the baseline includes whatever the factory itself
    // adds.
    const LONG before = Kro::ModuleObjectCount();
    for (bool linked : {false, true})
    {
        // Comes before the allocator is armed, because recording the trace can allocate and would
        // use up the failure meant for the creation call.
        SCOPED_TRACE(linked ? "CreateLinkedInstance" : "CreateInstance");
        // Starts non-null, so the null check below proves that the failed call stored it.
        void* out = reinterpret_cast<void*>(1);
        CFailAllocationAfter failing(0);
        const KRORESULT result = linked ? factory->CreateLinkedInstance(&IID_INUVOEMInfoAll, &out, nullptr)
                                        : factory->CreateInstance(&IID_INUVOEMInfoAll, &out);
        EXPECT_EQ(KRO_E_OUTOFMEMORY, result);
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(before, Kro::ModuleObjectCount());
    }
    // A result of 0 shows that neither failed creation left a reference on the factory.
    EXPECT_EQ(0, factory->Release());
}

TEST(AllocationFailure, DispatchReportsUnexpected)
{
    const CNUVOEMVendorRow table[] = {
        {NUVOEM_VENDOR_DELL, &CreateNUVOEMVendorTag<CAnyReader>},
        {nullptr, nullptr},
    };
    wchar_t buffer[34] = L"canary";
    HRESULT hr;
    {
        // Only the dispatch runs while armed; its result is kept in hr and checked after the
        // scope.
        CFailAllocationAfter failing(0);
        hr = DispatchVendorTag(table, NUVOEM_VENDOR_DELL, buffer, 34);
    }
    EXPECT_EQ(E_UNEXPECTED, hr);
    EXPECT_STREQ(L"canary", buffer);
    // The same call succeeds once disarmed, so the earlier error came from the allocation and not
    // from the table or the code.
    EXPECT_EQ(S_OK, DispatchVendorTag(table, NUVOEM_VENDOR_DELL, buffer, 34));
}
} // namespace
