// The framework as a host sees it: NUVOEM.dll loaded with LoadLibraryW, the
// exports found by name, every operation called through the tables.
#include "support/NuvoemLibrary.h"
#include "support/RecordingLink.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Checks lifetime, identity and argument rules through two counts: the library's number of live
// objects and each object's own references. The fixture demands an object count of 0 before a test
// starts, so the tests can compare absolute numbers such as 1 for a lone factory. Objects come
// from a factory or from the library helper, are exercised through their interface pointers, and
// are released in the test body while the fixture's library still exists. CRecordingLink stands on
// the host's side of a linked creation and records what the library does to it. Out pointers
// usually start from a sentinel, which tells storing null apart from storing nothing.
const GUID kZeroId = {};
void* const kUntouched = reinterpret_cast<void*>(static_cast<uintptr_t>(0xDEADBEEF));

class HostFramework : public ::testing::Test
{
protected:
    // googletest skips the test body after a fatal failure here, so no test runs against a library
    // that did not load or that already counts objects.
    void SetUp() override
    {
        ASSERT_TRUE(library.IsLoaded());
        ASSERT_EQ(0, library.GetObjectCount());
    }

    // Returns a reference the caller must release. The check is an EXPECT because googletest's
    // fatal assertions only compile in functions returning void.
    IKroFactory2* NewFactory()
    {
        void* factory = nullptr;
        EXPECT_EQ(KRO_OK, library.GetFactory(&CLSID_NUVOEMInfoAll, &factory));
        return static_cast<IKroFactory2*>(factory);
    }

    CNuvoemLibrary library;
};

TEST_F(HostFramework, CountIsZeroAfterLoadAndKroOkIsNotZero)
{
    EXPECT_EQ(0, library.GetObjectCount());
    // Success is not zero, so a result must be tested with KRO_SUCCEEDED or compared with KRO_OK;
    // a comparison with 0 or S_OK would take success for failure.
    EXPECT_EQ(0x00010000, KRO_OK);
}

TEST_F(HostFramework, GetFactoryRejectsBadArgumentsWithoutWriting)
{
    struct Case
    {
        const char* name;
        const GUID* classId;
        bool nullFactory;
    };
    // Interface ids appear in the class position to show that GetFactory accepts a class id there,
    // not the id of an interface the factory implements.
    const Case cases[] = {
        {"null factory", &CLSID_NUVOEMInfoAll, true},
        {"null factory and null class", nullptr, true},
        {"null class", nullptr, false},
        {"IKroFactory2 as class", &IID_IKroFactory2, false},
        {"all-zero class", &kZeroId, false},
        {"IKroFactory as class", &IID_IKroFactory, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* factory = kUntouched;
        EXPECT_EQ(KRO_E_INVALIDARG, library.GetFactory(c.classId, c.nullFactory ? nullptr : &factory));
        // Unlike QueryInterface and CreateInstance, which store null when they fail, GetFactory
        // leaves the caller's pointer as it was. In the null factory rows the variable is never
        // passed, so this holds by itself.
        EXPECT_EQ(kUntouched, factory);
        EXPECT_EQ(0, library.GetObjectCount());
    }
}

TEST_F(HostFramework, EachGetFactoryMakesANewCountedFactory)
{
    IKroFactory2* first = NewFactory();
    IKroFactory2* second = NewFactory();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(first, second);
    EXPECT_EQ(2, library.GetObjectCount());
    EXPECT_EQ(0, first->Release());
    EXPECT_EQ(1, library.GetObjectCount());
    EXPECT_EQ(0, second->Release());
    EXPECT_EQ(0, library.GetObjectCount());
}

TEST_F(HostFramework, AddRefAndReleaseReturnTheCountAndOnlyTheLastDestroys)
{
    IKroFactory2* factory = NewFactory();
    EXPECT_EQ(2, factory->AddRef());
    EXPECT_EQ(3, factory->AddRef());
    // The library counts objects, not references: three references on one factory still make 1.
    EXPECT_EQ(1, library.GetObjectCount());
    EXPECT_EQ(2, factory->Release());
    EXPECT_EQ(1, factory->Release());
    EXPECT_EQ(1, library.GetObjectCount());
    EXPECT_EQ(0, factory->Release());
    EXPECT_EQ(0, library.GetObjectCount());
}

// Threads sharing an object contend for the cache line of its count only:
// the interface pointer, whose table every call reads, begins a line.
TEST_F(HostFramework, InterfacePointersBeginACacheLine)
{
    IKroFactory2* factory = NewFactory();
    void* object = nullptr;
    ASSERT_EQ(KRO_OK, factory->CreateInstance(&IID_INUVOEMInfoAll, &object));
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(factory) % 64);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(object) % 64);
    static_cast<IKroBase*>(object)->Release();
    factory->Release();
}

// One table for QueryInterface on both framework objects.
struct QueryCase
{
    const char* name;
    const GUID* iid;
    bool nullOut;
    KRORESULT expected;
};

// Reads the count without changing it: with one reference, AddRef makes 2 and Release returns 1.
// The caller must hold a reference, and no other thread may be changing the count, or the number
// is already stale.
LONG RefCountOf(IKroBase* object)
{
    object->AddRef();
    return object->Release();
}

// Runs the rows against one object and lets the references from successful queries pile up, so
// each row is measured against the count just before it. The caller must come in with exactly one
// reference and gets it back as the only one, which lets it expect 0 from its own final Release.
void CheckQueryTable(IKroBase* object, const std::vector<QueryCase>& cases)
{
    for (const QueryCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const LONG before = RefCountOf(object);
        void* out = kUntouched;
        const KRORESULT result = object->QueryInterface(c.iid, c.nullOut ? nullptr : &out);
        EXPECT_EQ(c.expected, result);
        if (c.nullOut)
        {
            EXPECT_EQ(kUntouched, out);
        }
        else if (KRO_SUCCEEDED(result))
        {
            // Holds only for interfaces the object answers itself. INUVOEMSystemMaker is handed
            // out as a separate object, so a row for it would fail here.
            EXPECT_EQ(static_cast<void*>(object), out) << "one pointer for every identity";
        }
        else
        {
            EXPECT_EQ(nullptr, out);
        }
        EXPECT_EQ(before + (KRO_SUCCEEDED(result) ? 1 : 0), RefCountOf(object));
    }
    // Gives back what the successful rows took. The factory's three KRO_OK rows raise its count
    // from 1 to 4, and three releases bring it back to 1.
    while (RefCountOf(object) > 1)
    {
        object->Release();
    }
}

TEST_F(HostFramework, FactoryQueryInterface)
{
    IKroFactory2* factory = NewFactory();
    CheckQueryTable(factory, {
        {"IKroBase", &IID_IKroBase, false, KRO_OK},
        {"IKroFactory", &IID_IKroFactory, false, KRO_OK},
        {"IKroFactory2", &IID_IKroFactory2, false, KRO_OK},
        {"INUVOEMInfoAll", &IID_INUVOEMInfoAll, false, KRO_E_NOINTERFACE},
        {"null out", &IID_IKroBase, true, KRO_E_INVALIDARG},
        {"null iid", nullptr, false, KRO_E_INVALIDARG},
    });
    EXPECT_EQ(0, factory->Release());
    EXPECT_EQ(0, library.GetObjectCount());
}

TEST_F(HostFramework, InfoAllQueryInterface)
{
    INUVOEMInfoAll* info = library.CreateInfoAll();
    ASSERT_NE(nullptr, info);
    CheckQueryTable(info, {
        {"IKroBase", &IID_IKroBase, false, KRO_OK},
        {"INUVOEMInfoAll", &IID_INUVOEMInfoAll, false, KRO_OK},
        {"IKroFactory", &IID_IKroFactory, false, KRO_E_NOINTERFACE},
        {"IKroFactory2", &IID_IKroFactory2, false, KRO_E_NOINTERFACE},
        {"null out", &IID_IKroBase, true, KRO_E_INVALIDARG},
        {"null iid", nullptr, false, KRO_E_INVALIDARG},
    });
    EXPECT_EQ(0, info->Release());
    EXPECT_EQ(0, library.GetObjectCount());
}

TEST_F(HostFramework, CreationCountsTheObjectWhicheverIsReleasedFirst)
{
    for (bool factoryFirst : {true, false})
    {
        SCOPED_TRACE(factoryFirst ? "factory released first" : "object released first");
        IKroFactory2* factory = NewFactory();
        void* out = kUntouched;
        ASSERT_EQ(KRO_OK, factory->CreateInstance(&IID_INUVOEMInfoAll, &out));
        auto* info = static_cast<INUVOEMInfoAll*>(out);
        EXPECT_EQ(2, library.GetObjectCount());
        EXPECT_EQ(2, info->AddRef()) << "a new object holds one reference";
        info->Release();
        if (factoryFirst)
        {
            EXPECT_EQ(0, factory->Release());
            EXPECT_EQ(1, library.GetObjectCount());
            wchar_t buffer[NUVOEM_MIN_TAG_CHARS] = L"";
            // E_FAIL, not a buffer error, shows that the call got past the buffer checks.
            EXPECT_EQ(E_FAIL, info->GetOEMVendorTag(L"003", buffer, NUVOEM_MIN_TAG_CHARS))
                << "the object works without its factory";
            EXPECT_EQ(0, info->Release());
        }
        else
        {
            EXPECT_EQ(0, info->Release());
            EXPECT_EQ(1, library.GetObjectCount());
            EXPECT_EQ(0, factory->Release());
        }
        EXPECT_EQ(0, library.GetObjectCount());
    }
}

TEST_F(HostFramework, FailedCreationsStoreNullAndLeaveTheCount)
{
    IKroFactory2* factory = NewFactory();
    struct Case
    {
        const char* name;
        const GUID* iid;
        bool nullOut;
        KRORESULT expected;
    };
    const Case cases[] = {
        {"IKroFactory2 refused by the object", &IID_IKroFactory2, false, KRO_E_NOINTERFACE},
        {"IKroFactory refused by the object", &IID_IKroFactory, false, KRO_E_NOINTERFACE},
        {"null iid", nullptr, false, KRO_E_INVALIDARG},
        {"null out", &IID_INUVOEMInfoAll, true, KRO_E_INVALIDARG},
    };
    for (const Case& c : cases)
    {
        for (bool linked : {false, true})
        {
            SCOPED_TRACE(std::string(c.name) + (linked ? ", linked" : ", plain"));
            // A new link for each run, so that calls from an earlier case cannot show up in
            // TotalCalls.
            CRecordingLink link;
            void* out = kUntouched;
            void** outArg = c.nullOut ? nullptr : &out;
            const KRORESULT result = linked ? factory->CreateLinkedInstance(c.iid, outArg, &link)
                                            : factory->CreateInstance(c.iid, outArg);
            EXPECT_EQ(c.expected, result);
            EXPECT_EQ(c.nullOut ? kUntouched : nullptr, out);
            // The 1 is the factory itself: nothing made during the failed call is left behind.
            EXPECT_EQ(1, library.GetObjectCount());
            EXPECT_EQ(0, link.TotalCalls()) << "a failed creation makes no call on the link";
        }
    }
    EXPECT_EQ(0, factory->Release());
}

TEST_F(HostFramework, LinkedObjectDetachesAfterItIsGone)
{
    IKroFactory2* factory = NewFactory();
    CRecordingLink link;
    // Lets the link read the library's object count during DetachModule, the only moment at which
    // the order of teardown shows.
    link.objectCount = [this] { return library.GetObjectCount(); };

    void* out = nullptr;
    ASSERT_EQ(KRO_OK, factory->CreateLinkedInstance(&IID_INUVOEMInfoAll, &out, &link));
    auto* info = static_cast<INUVOEMInfoAll*>(out);
    EXPECT_EQ(1, link.addRefCalls);
    // One reference is the test's own and one the library's. The link lives on this stack frame,
    // so the library must give its reference back before the test returns.
    EXPECT_EQ(2, link.refCount);
    EXPECT_EQ(0, link.attachCalls) << "a link given at creation is not attached";

    info->AddRef();
    EXPECT_EQ(1, info->Release());
    EXPECT_EQ(0, link.detachCalls);

    // The last Release has a fixed order: the object leaves the count, DetachModule is called
    // while the library still holds the link, and only then is that reference dropped. The count
    // of 1 seen at that point is the factory.
    EXPECT_EQ(0, info->Release());
    EXPECT_EQ(1, link.detachCalls);
    EXPECT_EQ(library.Module(), link.detachedModule) << "the library's own module handle";
    EXPECT_EQ(1, link.objectCountAtDetach) << "the object is no longer counted at DetachModule";
    EXPECT_GE(link.refCountAtDetach, 2) << "the link is kept alive during DetachModule";
    EXPECT_EQ(1, link.refCount) << "every reference the library took is given back";
    EXPECT_EQ(0, link.attachCalls);

    EXPECT_EQ(0, factory->Release());
    EXPECT_EQ(0, library.GetObjectCount());
}

TEST_F(HostFramework, CreateLinkedInstanceWithNullLinkIsAPlainCreation)
{
    IKroFactory2* factory = NewFactory();
    void* out = nullptr;
    ASSERT_EQ(KRO_OK, factory->CreateLinkedInstance(&IID_IKroBase, &out, nullptr));
    EXPECT_EQ(2, library.GetObjectCount());
    EXPECT_EQ(0, static_cast<IKroBase*>(out)->Release());
    EXPECT_EQ(0, factory->Release());
    EXPECT_EQ(0, library.GetObjectCount());
}

TEST_F(HostFramework, GetOEMVendorTagChecksTheBufferFirst)
{
    INUVOEMInfoAll* info = library.CreateInfoAll();
    ASSERT_NE(nullptr, info);
    // Larger than any size passed below, so the 33 and 34 given to the calls never overstate the
    // real space.
    wchar_t buffer[40];
    std::fill(std::begin(buffer), std::end(buffer), L'#');
    // Null with size 0 breaks both buffer rules; E_POINTER shows that the pointer is checked
    // before the size.
    EXPECT_EQ(E_POINTER, info->GetOEMVendorTag(L"003", nullptr, 0));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), info->GetOEMVendorTag(L"003", buffer, 33));
    // The same call with one more character passes the size check, which puts the smallest
    // accepted buffer at exactly 34. The E_FAIL then comes from the vendor code, and a null code
    // gives the same result.
    EXPECT_EQ(E_FAIL, info->GetOEMVendorTag(L"003", buffer, 34));
    EXPECT_EQ(E_FAIL, info->GetOEMVendorTag(nullptr, buffer, 34));
    for (wchar_t c : buffer)
    {
        ASSERT_EQ(L'#', c) << "the dispatch never writes the buffer itself";
    }
    EXPECT_EQ(0, info->Release());
}
} // namespace
