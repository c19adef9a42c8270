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

TEST_F(HostSystemMaker, TheObjectAnswersItsOwnIdentitiesOnly)
{
    INUVOEMInfoAll* info = library.CreateInfoAll();
    ASSERT_NE(nullptr, info);
    INUVOEMSystemMaker* maker = QuerySystemMaker(info);
    ASSERT_NE(nullptr, maker);
    struct Case
    {
        const char* name;
        const GUID* iid;
        bool nullOut;
        KRORESULT expected;
    };
    const Case cases[] = {
        {"IKroBase", &IID_IKroBase, false, KRO_OK},
        {"INUVOEMSystemMaker", &IID_INUVOEMSystemMaker, false, KRO_OK},
        {"INUVOEMInfoAll", &IID_INUVOEMInfoAll, false, KRO_E_NOINTERFACE},
        {"IKroFactory", &IID_IKroFactory, false, KRO_E_NOINTERFACE},
        {"IKroFactory2", &IID_IKroFactory2, false, KRO_E_NOINTERFACE},
        {"null out", &IID_IKroBase, true, KRO_E_INVALIDARG},
        {"null iid", nullptr, false, KRO_E_INVALIDARG},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        void* out = kUntouched;
        EXPECT_EQ(c.expected, maker->QueryInterface(c.iid, c.nullOut ? nullptr : &out));
        if (c.nullOut)
        {
            EXPECT_EQ(kUntouched, out);
        }
        else if (KRO_SUCCEEDED(c.expected))
        {
            EXPECT_EQ(static_cast<void*>(maker), out) << "the same object, not a new one";
            EXPECT_EQ(2, library.GetObjectCount());
            static_cast<IKroBase*>(out)->Release();
        }
        else
        {
            EXPECT_EQ(nullptr, out);
        }
    }
    // The OEM information object's other answers are as they were.
    void* out = kUntouched;
    EXPECT_EQ(KRO_E_INVALIDARG, info->QueryInterface(&IID_INUVOEMSystemMaker, nullptr));
    EXPECT_EQ(KRO_E_INVALIDARG, info->QueryInterface(nullptr, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(KRO_OK, info->QueryInterface(&IID_INUVOEMInfoAll, &out));
    EXPECT_EQ(static_cast<void*>(info), out);
    EXPECT_EQ(2, library.GetObjectCount());
    info->Release();
    EXPECT_EQ(1, info->Release());
    EXPECT_EQ(0, maker->Release());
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
