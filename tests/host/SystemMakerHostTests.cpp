// INUVOEMSystemMaker as a host reaches it: QueryInterface on the OEM
// information object of NUVOEM.dll, the object it hands out, the counts,
// and the real firmware table of the machine the tests run on.
#include "support/NuvoemLibrary.h"
#include "support/RecordingLink.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>

namespace
{
void* const kUntouched = reinterpret_cast<void*>(static_cast<uintptr_t>(0xDEADBEEF));

class HostSystemMaker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(library.IsLoaded());
        ASSERT_EQ(0, library.GetObjectCount());
    }
    void TearDown() override { EXPECT_EQ(0, library.GetObjectCount()) << "every object released"; }

    INUVOEMSystemMaker* QuerySystemMaker(INUVOEMInfoAll* info)
    {
        void* out = kUntouched;
        EXPECT_EQ(KRO_OK, info->QueryInterface(&IID_INUVOEMSystemMaker, &out));
        return static_cast<INUVOEMSystemMaker*>(out);
    }

    CNuvoemLibrary library;
};

TEST_F(HostSystemMaker, QueryInterfaceHandsOutANewCountedObject)
{
    INUVOEMInfoAll* info = library.CreateInfoAll();
    ASSERT_NE(nullptr, info);
    INUVOEMSystemMaker* first = QuerySystemMaker(info);
    INUVOEMSystemMaker* second = QuerySystemMaker(info);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    EXPECT_NE(static_cast<void*>(first), static_cast<void*>(info));
    EXPECT_NE(first, second) << "each query makes an object of its own";
    EXPECT_EQ(3, library.GetObjectCount());
    EXPECT_EQ(2, first->AddRef()) << "a new object holds one reference";
    EXPECT_EQ(1, first->Release());

    // Each system maker object keeps the OEM information object alive.
    EXPECT_EQ(2, info->Release());
    EXPECT_EQ(3, library.GetObjectCount());
    EXPECT_EQ(0, first->Release());
    EXPECT_EQ(2, library.GetObjectCount());
    EXPECT_EQ(0, second->Release());
}

struct Interface
{
    const char* name;
    const GUID* iid;
    bool tearOff = false;  // an object of its own behind the OEM information object
};
const Interface kInterfaces[] = {
    {"IKroBase", &IID_IKroBase},
    {"INUVOEMInfoAll", &IID_INUVOEMInfoAll},
    {"INUVOEMSystemMaker", &IID_INUVOEMSystemMaker, true},
    {"INUVOEMExplain", &IID_INUVOEMExplain, true},
};
const Interface kRefused[] = {
    {"IKroFactory", &IID_IKroFactory},
    {"IKroFactory2", &IID_IKroFactory2},
};

// The interface `to` of `object`, with a reference, or null after a failure.
IKroBase* Query(IKroBase* object, const Interface& to)
{
    void* out = kUntouched;
    const KRORESULT result = object->QueryInterface(to.iid, &out);
    EXPECT_EQ(KRO_OK, result) << "asked for " << to.name;
    return KRO_SUCCEEDED(result) ? static_cast<IKroBase*>(out) : nullptr;
}

// COM's identity rules over the OEM information object and its tear-offs,
// the system maker and the explanation: each interface answers every one of
// them (reflexive, symmetric, transitive), IKroBase and INUVOEMInfoAll are
// the OEM information object's one pointer from any, and a tear-off's own
// interface asked of that tear-off is that tear-off.
TEST_F(HostSystemMaker, IdentityRulesHoldForEveryPair)
{
    INUVOEMInfoAll* info = library.CreateInfoAll();
    ASSERT_NE(nullptr, info);
    IKroBase* const identity = info;
    for (const Interface& from : kInterfaces)
    {
        IKroBase* const first = Query(identity, from);
        ASSERT_NE(nullptr, first) << from.name;
        for (const Interface& to : kInterfaces)
        {
            SCOPED_TRACE(::testing::Message() << from.name << " -> " << to.name);
            IKroBase* const second = Query(first, to);
            ASSERT_NE(nullptr, second);
            if (to.tearOff)
            {
                EXPECT_NE(static_cast<void*>(identity), second);
                if (from.iid == to.iid)
                {
                    EXPECT_EQ(first, second) << "a tear-off answers its own interface itself";
                }
            }
            else
            {
                EXPECT_EQ(identity, second) << "the OEM information object's one pointer";
            }
            for (const Interface& third : kInterfaces)
            {
                SCOPED_TRACE(third.name);
                IKroBase* const last = Query(second, third);
                ASSERT_NE(nullptr, last);
                IKroBase* const base = Query(last, kInterfaces[0]);
                EXPECT_EQ(identity, base) << "IKroBase is one pointer whichever interface it is asked from";
                if (base != nullptr)
                {
                    base->Release();
                }
                last->Release();
            }
            second->Release();
        }
        for (const Interface& refused : kRefused)
        {
            void* out = kUntouched;
            EXPECT_EQ(KRO_E_NOINTERFACE, first->QueryInterface(refused.iid, &out)) << from.name << ", " << refused.name;
            EXPECT_EQ(nullptr, out);
        }
        void* out = kUntouched;
        EXPECT_EQ(KRO_E_INVALIDARG, first->QueryInterface(&IID_IKroBase, nullptr)) << from.name;
        EXPECT_EQ(KRO_E_INVALIDARG, first->QueryInterface(nullptr, &out)) << from.name;
        EXPECT_EQ(nullptr, out);
        first->Release();
        EXPECT_EQ(1, library.GetObjectCount()) << "every tear-off released, " << from.name;
    }
    EXPECT_EQ(0, info->Release());
}

// While a system maker lives it counts as an object of its own, and the
// OEM information object's count holds its reference: the information
// object's Release then returns 1, and the object lives on until the
// system maker's final Release.
TEST_F(HostSystemMaker, WhatCountsAndReleasesReturnWhileASystemMakerLives)
{
    INUVOEMInfoAll* info = library.CreateInfoAll();
    ASSERT_NE(nullptr, info);
    INUVOEMSystemMaker* maker = QuerySystemMaker(info);
    ASSERT_NE(nullptr, maker);
    EXPECT_EQ(2, library.GetObjectCount());
    void* out = kUntouched;
    ASSERT_EQ(KRO_OK, maker->QueryInterface(&IID_INUVOEMInfoAll, &out));
    EXPECT_EQ(static_cast<void*>(info), out);
    EXPECT_EQ(2, info->Release()) << "the query's reference";
    EXPECT_EQ(1, info->Release()) << "the system maker's reference remains";
    EXPECT_EQ(2, library.GetObjectCount());
    EXPECT_EQ(2, maker->AddRef()) << "the system maker's count is its own";
    EXPECT_EQ(1, maker->Release());
    ASSERT_EQ(KRO_OK, maker->QueryInterface(&IID_INUVOEMSystemMaker, &out));
    EXPECT_EQ(static_cast<void*>(maker), out);
    EXPECT_EQ(1, maker->Release());
    EXPECT_EQ(0, maker->Release()) << "its final Release also releases the OEM information object";
}

TEST_F(HostSystemMaker, AFactoryCreatesItThroughTheOemInformationObject)
{
    void* factoryOut = nullptr;
    ASSERT_EQ(KRO_OK, library.GetFactory(&CLSID_NUVOEMInfoAll, &factoryOut));
    auto* factory = static_cast<IKroFactory2*>(factoryOut);
    CRecordingLink link;
    link.objectCount = [this] { return library.GetObjectCount(); };
    void* out = kUntouched;
    ASSERT_EQ(KRO_OK, factory->CreateLinkedInstance(&IID_INUVOEMSystemMaker, &out, &link));
    auto* maker = static_cast<INUVOEMSystemMaker*>(out);
    EXPECT_EQ(3, library.GetObjectCount()) << "factory, OEM information object, system maker";
    EXPECT_EQ(0, maker->Release());
    EXPECT_EQ(1, link.detachCalls) << "the OEM information object, which holds the link, is gone";
    // The system maker object, whose destruction releases the OEM
    // information object, is still counted then.
    EXPECT_EQ(2, link.objectCountAtDetach);
    EXPECT_EQ(1, library.GetObjectCount());
    EXPECT_EQ(1, link.refCount);

    ASSERT_EQ(KRO_OK, factory->CreateInstance(&IID_INUVOEMSystemMaker, &out));
    EXPECT_EQ(0, static_cast<IKroBase*>(out)->Release());
    EXPECT_EQ(1, library.GetObjectCount());
    EXPECT_EQ(0, factory->Release());
}

TEST_F(HostSystemMaker, GetSystemMakerChecksBuffersThenAnswersFromTheFirmware)
{
    INUVOEMInfoAll* info = library.CreateInfoAll();
    ASSERT_NE(nullptr, info);
    INUVOEMSystemMaker* maker = QuerySystemMaker(info);
    ASSERT_NE(nullptr, maker);
    info->Release();

    wchar_t code[8];
    wchar_t name[128];
    std::wmemset(code, L'#', 8);
    std::wmemset(name, L'#', 128);
    EXPECT_EQ(E_POINTER, maker->GetSystemMaker(nullptr, 0, name, 128));
    EXPECT_EQ(E_POINTER, maker->GetSystemMaker(code, 8, nullptr, 128));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), maker->GetSystemMaker(code, 3, name, 128));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), maker->GetSystemMaker(code, 8, name, 64));
    EXPECT_EQ(L'#', code[0]);
    EXPECT_EQ(L'#', name[0]);

    // Whatever the machine's firmware says, the result is one of the
    // documented ones; tests/smbios/ controls what Wine sees.
    const HRESULT hr = maker->GetSystemMaker(code, 8, name, 128);
    SCOPED_TRACE(::testing::Message() << "result 0x" << std::hex << static_cast<unsigned long>(hr));
    if (hr == S_OK || hr == NUVOEM_S_UNKNOWN_MAKER)
    {
        EXPECT_EQ(hr == S_OK ? 3u : 0u, std::wcslen(code));
        EXPECT_LT(std::wcslen(name), 128u);
    }
    else
    {
        EXPECT_TRUE(hr == NUVOEM_E_NO_MAKER || hr == NUVOEM_E_BAD_SMBIOS);
        EXPECT_EQ(L'#', code[0]);
        EXPECT_EQ(L'#', name[0]);
    }
    EXPECT_EQ(0, maker->Release());
}
} // namespace
