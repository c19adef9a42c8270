// Dell reader: every step of the WMI query against a fake provider that
// COM's own activation hands out, what each outcome leaves in the buffer,
// in the provider's reference counts and in the thread's COM state, and
// one run against Wine's own WMI.
#include "FakeWmiProvider.h"
#include "support/ChildProcess.h"
#include "support/ExplainCheck.h"
#include "support/GuardedBuffer.h"
#include "support/NuvoemLibrary.h"
#include "support/TestThread.h"
#include "CDELLNUVOEMTag.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

namespace
{
// The tests run the Dell reader on threads of their own, whose COM state they choose, while a fake
// provider registered there answers the activation and can fail at a chosen step. RunOnThread
// carries the shared work: it enters the apartment, registers the provider, counts the COM
// initialisations made by the call under test and probes the apartment afterwards. The tests then
// compare the result, the buffer and the provider's records with the expected ones. Buffers are
// wide strings filled with '#' and longer than the size offered. One test uses the system's own
// WMI instead, and a child case writes against a guard page.
const wchar_t kSerial[] = L"7XK2Q53";
const wchar_t kSerial40[] = L"ABCDEFGHIJ0123456789ABCDEFGHIJ0123456789";
// The first 33 characters of kSerial40: a buffer of 34 leaves one place for the terminator.
const wchar_t kSerial40Cut[] = L"ABCDEFGHIJ0123456789ABCDEFGHIJ012";
// Exactly 33 characters, the longest serial number that fits without a cut.
const wchar_t kSerial33[] = L"0123456789ABCDEFGHIJ0123456789XYZ";

// The WMI result codes are unsigned enumerators.
constexpr HRESULT kInvalidQuery = static_cast<HRESULT>(WBEM_E_INVALID_QUERY);
constexpr HRESULT kNotFound = static_cast<HRESULT>(WBEM_E_NOT_FOUND);
constexpr HRESULT kWmiFailed = static_cast<HRESULT>(WBEM_E_FAILED);

constexpr uint32_t kTagChars = 34;
constexpr size_t kBufferChars = 40;  // the rest shows writes past kTagChars

// Counts the COM initialisations of the thread it is registered on.
class CInitializeSpy : public IInitializeSpy
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = iid == IID_IUnknown || iid == IID_IInitializeSpy ? this : nullptr;
        return *out != nullptr ? S_OK : E_NOINTERFACE;
    }
    // The spy is a local variable of RunOnThread, so the counts are fixed and Release frees
    // nothing; its scope decides how long it lives.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE PreInitialize(DWORD, DWORD) override { return S_OK; }
    // Runs after failed initialisations as well, so a refused one, such as RPC_E_CHANGED_MODE, is
    // counted and its result kept.
    HRESULT STDMETHODCALLTYPE PostInitialize(HRESULT result, DWORD, DWORD) override
    {
        ++initializeCalls;
        initializeResult = result;
        return result;  // becomes CoInitializeEx's result
    }
    HRESULT STDMETHODCALLTYPE PreUninitialize(DWORD) override
    {
        ++uninitializeCalls;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE PostUninitialize(DWORD) override { return S_OK; }

    int initializeCalls = 0;
    // Stays E_UNEXPECTED when the call initialises nothing, which no test takes for a real result.
    HRESULT initializeResult = E_UNEXPECTED;
    int uninitializeCalls = 0;
};

enum class Apartment
{
    None,  // no COM on the thread
    Sta,
    Mta,
};

struct ThreadOutcome
{
    // Stays S_OK when no provider is passed, as there is then nothing to register.
    HRESULT registration = S_OK;
    HRESULT result = E_UNEXPECTED;
    int initializeCalls = 0;  // by the call
    HRESULT initializeResult = E_UNEXPECTED;
    int uninitializeCalls = 0;
    // CoInitializeEx of the thread's own model once more after the call:
    // S_FALSE while the thread is still in it, S_OK when it has no COM.
    HRESULT apartmentAfter = E_UNEXPECTED;
};

// Runs call on a new thread in the given apartment, with the provider (if
// any) registered there, and watches what COM initialisation it does.
ThreadOutcome RunOnThread(Apartment apartment, CFakeWmiProvider* provider, const std::function<HRESULT()>& call)
{
    ThreadOutcome outcome;
    // The lambda captures by reference and fills outcome from the other thread, so the thread has
    // to be joined before outcome is returned.
    CTestThread([&] {
        // Apartment::None gets the STA model too; it is used only for the probe after the call.
        const DWORD model = apartment == Apartment::Mta ? COINIT_MULTITHREADED : COINIT_APARTMENTTHREADED;
        const bool initialized = apartment != Apartment::None && SUCCEEDED(CoInitializeEx(nullptr, model));
        {
            // The inner block ends the registration while COM is still initialised on this thread;
            // the CoUninitialize after the block has to come later.
            std::unique_ptr<CFakeWmiRegistration> registration;
            if (provider != nullptr)
            {
                registration.reset(new CFakeWmiRegistration(*provider));
                outcome.registration = registration->Result();
            }
            CInitializeSpy spy;
            ULARGE_INTEGER cookie = {};
            // Registered after the thread's own CoInitializeEx, so only initialisations made by
            // call are counted.
            const HRESULT spyRegistration = CoRegisterInitializeSpy(&spy, &cookie);
            outcome.result = call();
            if (SUCCEEDED(spyRegistration))
            {
                // COM holds a pointer to the local spy until this point, so it has to be revoked
                // before spy goes out of scope.
                CoRevokeInitializeSpy(cookie);
            }
            outcome.initializeCalls = spy.initializeCalls;
            outcome.initializeResult = spy.initializeResult;
            outcome.uninitializeCalls = spy.uninitializeCalls;
            // A call that left one initialisation too many on a thread without COM would give
            // S_FALSE here, and one that took the thread's own away would turn S_FALSE into S_OK.
            outcome.apartmentAfter = CoInitializeEx(nullptr, model);
            if (SUCCEEDED(outcome.apartmentAfter))
            {
                // Balances the probe, which adds an initialisation of its own when it succeeds.
                CoUninitialize();
            }
        }
        if (initialized)
        {
            CoUninitialize();
        }
    }).Join();
    return outcome;
}

// Uses the reader class directly, without the library. The string must already hold at least chars
// characters, because GetTag writes into its storage.
HRESULT ReadTag(std::wstring& buffer, uint32_t chars = kTagChars)
{
    CDELLNUVOEMTag reader;
    return reader.GetTag(&buffer[0], chars);
}

std::wstring Canary()
{
    return std::wstring(kBufferChars, L'#');
}

// The tag followed by NULs to the end of the tag buffer, the rest untouched.
std::wstring Written(const wchar_t* tag)
{
    std::wstring expected(tag);
    // For kSerial that is 7 characters, 27 NULs up to the 34 offered, then 6 untouched '#'.
    expected.resize(kTagChars, L'\0');
    return expected + std::wstring(kBufferChars - kTagChars, L'#');
}

// A provider in which no step fails and whose property is a BSTR with this text; null stands for a
// BSTR without a string.
FakeWmiBehaviour SerialNumber(const wchar_t* text)
{
    return {WmiStep::None, S_OK, VT_BSTR, text, 0};
}

struct ProviderCase
{
    const char* name;
    FakeWmiBehaviour provider;
    HRESULT expected;
    const wchar_t* tag;         // null: the buffer is unchanged
    const char* finalReleases;  // in order
};

const ProviderCase kProviderCases[] = {
    {"locator creation fails", {WmiStep::CreateLocator, REGDB_E_CLASSNOTREG, VT_BSTR, kSerial, 0},
     REGDB_E_CLASSNOTREG, nullptr, ""},
    {"WMI cannot be reached", {WmiStep::Connect, HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), VT_BSTR, kSerial, 0},
     HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), nullptr, "locator"},
    {"proxy blanket fails", {WmiStep::SetBlanket, E_ACCESSDENIED, VT_BSTR, kSerial, 0},
     E_ACCESSDENIED, nullptr, "services locator"},
    {"query fails", {WmiStep::Query, kInvalidQuery, VT_BSTR, kSerial, 0},
     kInvalidQuery, nullptr, "services locator"},
    {"property read fails", {WmiStep::Get, kNotFound, VT_BSTR, kSerial, 0},
     kNotFound, nullptr, "class enumerator services locator"},
    {"value cannot become text", {WmiStep::None, S_OK, VT_UNKNOWN, nullptr, 0},
     DISP_E_TYPEMISMATCH, nullptr, "class value enumerator services locator"},
    {"serial number, then NULs", SerialNumber(kSerial), S_OK, kSerial, "class enumerator services locator"},
    {"40 characters cut to 33", SerialNumber(kSerial40), S_OK, kSerial40Cut, "class enumerator services locator"},
    {"33 characters fill the buffer", SerialNumber(kSerial33), S_OK, kSerial33, "class enumerator services locator"},
    {"VT_I4 converted to text", {WmiStep::None, S_OK, VT_I4, nullptr, 4711}, S_OK, L"4711",
     "class enumerator services locator"},
    {"no object: empty tag", {WmiStep::Next, WBEM_S_FALSE, VT_BSTR, kSerial, 0}, S_OK, L"",
     "enumerator services locator"},
    {"Next fails: its error, nothing written", {WmiStep::Next, kWmiFailed, VT_BSTR, kSerial, 0}, kWmiFailed, nullptr,
     "enumerator services locator"},
    {"VT_NULL: empty tag", {WmiStep::None, S_OK, VT_NULL, nullptr, 0}, S_OK, L"",
     "class enumerator services locator"},
    {"VT_BSTR without a string: empty tag", SerialNumber(nullptr), S_OK, L"",
     "class enumerator services locator"},
};

TEST(DellReader, ProviderBehavioursInBothApartments)
{
    // Both apartments, because the reader's own initialisation ends differently in each, while the
    // tag, the result and the releases must be the same.
    for (const Apartment apartment : {Apartment::Sta, Apartment::Mta})
    {
        const bool sta = apartment == Apartment::Sta;
        for (const ProviderCase& c : kProviderCases)
        {
            SCOPED_TRACE(std::string(c.name) + (sta ? " (STA)" : " (MTA)"));
            CFakeWmiProvider provider(c.provider);
            std::wstring buffer = Canary();
            const ThreadOutcome outcome = RunOnThread(apartment, &provider, [&] { return ReadTag(buffer); });
            ASSERT_EQ(S_OK, outcome.registration);

            EXPECT_EQ(c.expected, outcome.result);
            EXPECT_EQ(c.tag != nullptr ? Written(c.tag) : Canary(), buffer);
            EXPECT_EQ(c.finalReleases, provider.FinalReleases());
            EXPECT_TRUE(provider.AllReferencesBack()) << "a reference kept or released twice";

            // A fresh provider, so that the explained call's references and releases do not mix
            // with those checked above.
            CFakeWmiProvider again(c.provider);
            ::testing::AssertionResult explained = ::testing::AssertionFailure() << "not run";
            // explained starts as a failure, so the check below also fails if the lambda never
            // runs.
            RunOnThread(apartment, &again, [&] {
                explained = ExplainsLikeThePlainCall(NUVOEM_VENDOR_DELL, kTagChars);
                return S_OK;
            });
            EXPECT_TRUE(explained);

            EXPECT_EQ(1, outcome.initializeCalls);
            // The reader asks for an STA: on an STA thread that is a repeat, S_FALSE, and on an
            // MTA thread it is refused with RPC_E_CHANGED_MODE, after which the reader goes on in
            // the MTA.
            EXPECT_EQ(sta ? S_FALSE : RPC_E_CHANGED_MODE, outcome.initializeResult);
            // S_FALSE adds an initialisation that has to be balanced. After RPC_E_CHANGED_MODE
            // nothing was added, and a CoUninitialize would take away the thread's own.
            EXPECT_EQ(sta ? 1 : 0, outcome.uninitializeCalls) << "CoUninitialize only after S_OK or S_FALSE";
            EXPECT_EQ(S_FALSE, outcome.apartmentAfter) << "the thread is still in its own apartment";
        }
    }
}

// What the explanation tells: CoInitialize's result, then each WMI step up
// to the property and its type, ending at the step that decided.
TEST(DellReader, ExplanationNamesEachWmiStepUpToThePropertyAndItsType)
{
    const std::vector<std::wstring> upToTheQuery = {L"CoInitialize", L"WbemLocator", L"\\\\.\\root\\cimv2",
                                                    L"CoSetProxyBlanket", L"select * from Win32_SystemEnclosure"};
    struct Case
    {
        const char* name;
        FakeWmiBehaviour provider;
        std::vector<std::wstring> moreSources;  // after the query
        std::wstring lastDetail;
    };
    const std::vector<Case> cases = {
        {"serial number", SerialNumber(kSerial), {L"Win32_SystemEnclosure", L"Win32_SystemEnclosure.SerialNumber"},
         L"VT_BSTR: the tag is its text"},
        {"VT_I4", {WmiStep::None, S_OK, VT_I4, nullptr, 4711},
         {L"Win32_SystemEnclosure", L"Win32_SystemEnclosure.SerialNumber"}, L"VT_I4: the tag is its text"},
        {"VT_NULL", {WmiStep::None, S_OK, VT_NULL, nullptr, 0},
         {L"Win32_SystemEnclosure", L"Win32_SystemEnclosure.SerialNumber"}, L"VT_NULL: no value, so the tag is empty"},
        {"no object", {WmiStep::Next, WBEM_S_FALSE, VT_BSTR, kSerial, 0}, {L"Win32_SystemEnclosure"},
         L"no object: no value, so the tag is empty"},
        {"Next fails", {WmiStep::Next, kWmiFailed, VT_BSTR, kSerial, 0}, {L"Win32_SystemEnclosure"},
         L"the enumeration failed"},
        {"query fails", {WmiStep::Query, kInvalidQuery, VT_BSTR, kSerial, 0}, {}, L"the query failed"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CFakeWmiProvider provider(c.provider);
        const auto explanation = std::make_unique<NUVOEM_EXPLANATION>();
        std::wstring buffer = Canary();
        // The fake provider is registered in the thread's own apartment.
        const ThreadOutcome outcome = RunOnThread(Apartment::Sta, &provider, [&] {
            return ExplainCode(NUVOEM_VENDOR_DELL, &buffer[0], kTagChars, *explanation);
        });
        ASSERT_EQ(S_OK, outcome.result);
        std::vector<std::wstring> expected = upToTheQuery;
        expected.insert(expected.end(), c.moreSources.begin(), c.moreSources.end());
        std::vector<std::wstring> sources;
        for (uint32_t i = 0; i < explanation->stepCount; ++i)
        {
            sources.push_back(explanation->steps[i].source);
        }
        EXPECT_EQ(expected, sources) << DescribeSteps(*explanation);
        ASSERT_FALSE(sources.empty());
        EXPECT_EQ(c.lastDetail, explanation->steps[explanation->stepCount - 1].detail);
        EXPECT_EQ(S_FALSE, explanation->steps[0].result) << "CoInitialize on a thread already in COM";
    }
}

TEST(DellReader, PassesTheFixedValuesToWmi)
{
    CFakeWmiProvider provider(SerialNumber(kSerial));
    std::wstring buffer = Canary();
    // Stops here on a failure, since the recorded calls are complete only after a full run.
    ASSERT_EQ(S_OK, RunOnThread(Apartment::Sta, &provider, [&] { return ReadTag(buffer); }).result);

    const FakeWmiCalls& calls = provider.Calls();
    EXPECT_EQ(1, calls.createInstanceCalls);
    EXPECT_EQ(1, calls.connectCalls);
    EXPECT_EQ(L"\\\\.\\root\\cimv2", calls.connectNamespace);
    EXPECT_TRUE(calls.connectRestNull);
    EXPECT_EQ(0, calls.connectFlags);

    EXPECT_EQ(1, calls.blanketCalls);
    EXPECT_EQ(10u, calls.authenticationService);  // RPC_C_AUTHN_WINNT
    EXPECT_EQ(0u, calls.authorizationService);    // RPC_C_AUTHZ_NONE
    EXPECT_TRUE(calls.principalNull);
    EXPECT_EQ(3u, calls.authenticationLevel);     // RPC_C_AUTHN_LEVEL_CALL
    EXPECT_EQ(3u, calls.impersonationLevel);      // RPC_C_IMP_LEVEL_IMPERSONATE
    EXPECT_TRUE(calls.identityNull);
    EXPECT_EQ(0u, calls.capabilities);            // EOAC_NONE

    EXPECT_EQ(1, calls.queryCalls);
    EXPECT_EQ(L"WQL", calls.queryLanguage);
    EXPECT_EQ(L"select * from Win32_SystemEnclosure", calls.queryText);
    EXPECT_EQ(0x20, calls.queryFlags);  // WBEM_FLAG_FORWARD_ONLY
    EXPECT_TRUE(calls.queryContextNull);

    // Next is called once, for one object and with timeout 0, so a second enclosure would not be
    // looked at.
    EXPECT_EQ(1, calls.nextCalls);
    EXPECT_EQ(0, calls.nextTimeout);
    EXPECT_EQ(1u, calls.nextCount);

    EXPECT_EQ(1, calls.getCalls);
    EXPECT_EQ(L"SerialNumber", calls.getName);
    EXPECT_EQ(0, calls.getFlags);
    EXPECT_TRUE(calls.getTypeAndFlavourNull);
}

TEST(DellReader, BufferChecksComeBeforeAnyCom)
{
    struct BufferCase
    {
        const char* name;
        bool nullBuffer;
        uint32_t chars;
        HRESULT expected;
    };
    const BufferCase cases[] = {
        {"null buffer", true, kTagChars, E_POINTER},
        {"null buffer of 0 characters", true, 0, E_POINTER},
        {"33 characters", false, 33, HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)},
    };
    // The thread without COM shows that the call does not start it; the STA thread has a provider
    // registered, so an attempt to create the locator would be counted.
    for (const Apartment apartment : {Apartment::None, Apartment::Sta})
    {
        const bool sta = apartment == Apartment::Sta;
        for (const BufferCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (sta ? " (STA, provider registered)" : " (no COM)"));
            CFakeWmiProvider provider(SerialNumber(kSerial));
            std::wstring buffer = Canary();
            const ThreadOutcome outcome = RunOnThread(apartment, sta ? &provider : nullptr, [&] {
                CDELLNUVOEMTag reader;
                return reader.GetTag(c.nullBuffer ? nullptr : &buffer[0], c.chars);
            });
            EXPECT_EQ(c.expected, outcome.result);
            EXPECT_EQ(Canary(), buffer);
            EXPECT_EQ(0, outcome.initializeCalls);
            EXPECT_EQ(0, outcome.uninitializeCalls);
            EXPECT_EQ(0, provider.Calls().createInstanceCalls);
            // Without COM the probe is the thread's first initialisation and gives S_OK; on the
            // STA thread it is a repeat and gives S_FALSE.
            EXPECT_EQ(sta ? S_FALSE : S_OK, outcome.apartmentAfter);
        }
    }
}

TEST(DellReader, VendorCode001ThroughTheLibrary)
{
    CNuvoemLibrary library;
    ASSERT_TRUE(library.IsLoaded());
    INUVOEMInfoAll* const info = library.CreateInfoAll();
    ASSERT_NE(nullptr, info);

    CFakeWmiProvider provider(SerialNumber(kSerial));
    std::wstring buffer = Canary();
    // The same fake provider serves the library's object, because it is registered on the thread
    // that makes the call. Buffer and references must end as they do with the reader class.
    const ThreadOutcome outcome = RunOnThread(Apartment::Sta, &provider, [&] {
        return info->GetOEMVendorTag(NUVOEM_VENDOR_DELL, &buffer[0], kTagChars);
    });
    EXPECT_EQ(S_OK, outcome.result);
    EXPECT_EQ(Written(kSerial), buffer);
    EXPECT_TRUE(provider.AllReferencesBack());
    info->Release();
}

// Wine 8's Win32_SystemEnclosure has no SerialNumber: Get answers
// WBEM_E_NOT_FOUND (0x80041002). Windows gives the enclosure's serial.
TEST(DellReader, WinesOwnWmiOnAThreadWithoutCom)
{
    CNuvoemLibrary library;
    ASSERT_TRUE(library.IsLoaded());
    INUVOEMInfoAll* const info = library.CreateInfoAll();
    ASSERT_NE(nullptr, info);

    std::wstring buffer = Canary();
    const ThreadOutcome outcome = RunOnThread(Apartment::None, nullptr, [&] {
        return info->GetOEMVendorTag(NUVOEM_VENDOR_DELL, &buffer[0], kTagChars);
    });
    std::printf("WMI SerialNumber here: 0x%08lX \"%ls\"\n", static_cast<unsigned long>(outcome.result),
                SUCCEEDED(outcome.result) ? buffer.c_str() : L"");
    // Either outcome is accepted, as it depends on the system's WMI; what is fixed is how the
    // buffer looks after each.
    if (SUCCEEDED(outcome.result))
    {
        EXPECT_EQ(S_OK, outcome.result);
        // The expected text is built from the tag just read, so this checks the padding and the
        // untouched rest, not the serial number itself.
        EXPECT_EQ(Written(buffer.c_str()), buffer);
    }
    else
    {
        EXPECT_EQ(Canary(), buffer);
    }
    EXPECT_EQ(1, outcome.initializeCalls);
    // S_OK and not S_FALSE: the reader's initialisation is the first on this thread, and its one
    // CoUninitialize ends COM there again.
    EXPECT_EQ(S_OK, outcome.initializeResult);
    EXPECT_EQ(1, outcome.uninitializeCalls);
    EXPECT_EQ(S_OK, outcome.apartmentAfter) << "the thread has no COM again";
    info->Release();
}

NUVOEM_CHILD_CASE(DellLongestSerialAtTheGuardPage)
{
    // The case calls the reader on its own thread, so COM has to be up before the provider is
    // registered. Exit codes 10 to 13 tell which step failed.
    if (FAILED(CoInitialize(nullptr)))
    {
        return 10;
    }
    // Declared before the provider, so the text it was given outlives it.
    const std::wstring serial(1000, L'S');
    CFakeWmiProvider provider(SerialNumber(serial.c_str()));
    CFakeWmiRegistration registration(provider);
    // Room for exactly 34 characters: copying more of the 1000 would run into the guard and end
    // the child with an access violation.
    CGuardedBuffer buffer(kTagChars);
    if (FAILED(registration.Result()) || !buffer.IsValid())
    {
        return 11;
    }
    CDELLNUVOEMTag reader;
    if (reader.GetTag(buffer.Data(), kTagChars) != S_OK)
    {
        return 12;
    }
    // 33 times 'S' and the terminator fill the buffer to its last character.
    return std::wstring(buffer.Data()) == serial.substr(0, kTagChars - 1) ? 0 : 13;
}

TEST(DellReader, LongestSerialStopsAtTheBufferEnd)
{
    EXPECT_EQ(0u, RunChildCase("DellLongestSerialAtTheGuardPage"));
}
} // namespace
