// The fault-injection sweep: every platform call NUVOEM.dll makes fails
// in turn, one call index of one import at a time, in two flavours, and
// each answer is held to what the library promises: no crash, no hang, no
// leak, nothing written on an error, and success only with the tag the
// fault-free run gave (for HP also a later source's tag, when an earlier
// source failed and the explanation says so).
//
// The program is its own parent: without arguments it runs one child per
// operation and flavour, which lays the operation's fixture, learns the
// calls on a fault-free run and then sweeps. A child that crashes or hangs
// is started again after the case that ended it. The parent prints the
// table and fails on any case that breaks a promise.
//
// nuvoem_fault_sweep.exe [--once]     the sweep (--once: no leak repeats)
// nuvoem_fault_sweep.exe <operation> <flavour 0|1> <first case> <repeat|once>
//                                      one child, after the parent laid the files
#include "FakeWmiProvider.h"
#include "ImportHooks.h"
#include "fakes/FakeSettings.h"
#include "support/NuvoemLibrary.h"
#include "unit/SmbiosBuilder.h"

#include <shlobj.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using Faults::Flavour;

// ---- The operations and their fixtures ---------------------------------

enum class Call
{
    Plain,    // GetOEMVendorTag
    Explain,  // INUVOEMExplain::ExplainVendorTag
    Maker,    // INUVOEMSystemMaker::GetSystemMaker
};

enum class Fixture
{
    DellText,
    DellNumber,
    HpLibrary,
    HpOemInfo,
    HpFile,
    HpFileShort,
    Gateway,
    Intel,
    Maker,
};

// The four values 1 to 4 come back as the four-digit groups 0001 0002 0003 0004 at the end of
// kFileTag. The short file below lacks BrandType, and its tag ends in 0001 0002 0003, so a change
// here needs the same change in the tags.
const char kBrandIniFull[] = "[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=4\r\n";
const char kBrandIniShort[] = "[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\n";
const char kPartnerIni[] = "[General]\r\nMfg=GTW\r\nModel=GX100\r\nYear=2026\r\nQuarter=Q4\r\nSystemType=DT\r\n"
                           "Channel=RTL\r\nLanguage=EN\r\n";
// The key VendorTag stands twice on purpose: the expected answer, INTEL-DEMO-0042, is the two
// values joined in file order.
const char kPsipIni[] = "[PSIP]\r\nVersion=3\r\nVendorTag=INTEL-DEMO-\r\nVendorTag=0042\r\n";
const char kFakeBrand[] = "0 2";
// "OEM-TAG-77" and its terminator.
const char kFakeVendorTag[] = "1 4F454D2D5441472D373700";

const wchar_t kLibraryTag[] = L"MPC - 2 - Pavilion";
const wchar_t kOemInfoTag[] = L"OEM-TAG-77";
const wchar_t kFileTag[] = L"000CFF01FF01FF010001000200030004";
const wchar_t kFileShortTag[] = L"000AFF01FF01FF01FF01000100020003";

struct Operation
{
    const char* name;
    Fixture fixture;
    Call call;
    const wchar_t* code;
    // RunChild compares the third fault-free run with this and sweeps nothing when it differs. For
    // the maker operation it holds the vendor code that is expected, not a tag.
    const wchar_t* tag;  // the fault-free answer
    // HP: the tags of the sources after the one that gives `tag`, which
    // the fixture also holds.
    std::vector<const wchar_t*> laterTags;
};

// The parent hands a child its operation as an index into this list, so the order is part of the
// command line between them. The list is built once and lives to the end of the process, which
// lets CSweepChild keep a reference into it.
const std::vector<Operation>& Operations()
{
    static const std::vector<Operation> operations = [] {
        // One row gives two operations, a plain call and an explained one, that share fixture and
        // expected tag. The eight rows and the maker entry make 17 operations, or 34 children's
        // worth of work over both flavours.
        struct Base
        {
            const char* name;
            Fixture fixture;
            const wchar_t* code;
            const wchar_t* tag;
            std::vector<const wchar_t*> laterTags;
        };
        // The HP rows name the sources that remain when the first one fails: hp-library may fall
        // back to the OEM information tag, then to the brand file. kFileShortTag is listed even
        // for fixtures that lay the full brand file, so an answer without the fourth value counts
        // as a later source's tag too.
        const Base bases[] = {
            {"dell", Fixture::DellText, NUVOEM_VENDOR_DELL, L"7XK2Q53", {}},
            {"dell-number", Fixture::DellNumber, NUVOEM_VENDOR_DELL, L"4711", {}},
            {"hp-library", Fixture::HpLibrary, NUVOEM_VENDOR_HP, kLibraryTag, {kOemInfoTag, kFileTag, kFileShortTag}},
            {"hp-oeminfo", Fixture::HpOemInfo, NUVOEM_VENDOR_HP, kOemInfoTag, {kFileTag, kFileShortTag}},
            {"hp-file", Fixture::HpFile, NUVOEM_VENDOR_HP, kFileTag, {kFileShortTag}},
            {"hp-file-short", Fixture::HpFileShort, NUVOEM_VENDOR_HP, kFileShortTag, {}},
            {"gateway", Fixture::Gateway, NUVOEM_VENDOR_GATEWAY, L"GTWGX1002026Q4DTRTLEN", {}},
            {"intel", Fixture::Intel, NUVOEM_VENDOR_INTEL, L"INTEL-DEMO-0042", {}},
        };
        std::vector<Operation> all;
        for (const Base& base : bases)
        {
            all.push_back({base.name, base.fixture, Call::Plain, base.code, base.tag, base.laterTags});
            all.push_back({base.name, base.fixture, Call::Explain, base.code, base.tag, base.laterTags});
        }
        // GetSystemMaker takes no vendor code, hence the null. The expected text is the code for
        // the "Dell Inc." that SetUpFakes puts into the firmware table.
        all.push_back({"maker", Fixture::Maker, Call::Maker, nullptr, NUVOEM_VENDOR_DELL, {}});
        return all;
    }();
    return operations;
}

// Gives for example "hp-file/explain", or plain "maker". The result is half of the key in
// byOperationAndImport, so two operations with the same name would be added up in one row.
std::string OperationName(const Operation& operation)
{
    return std::string(operation.name) + (operation.call == Call::Plain     ? "/tag"
                                          : operation.call == Call::Explain ? "/explain"
                                                                            : "");
}

const char* FlavourName(Flavour flavour)
{
    return flavour == Flavour::Strict ? "strict" : "realistic";
}

// ---- Fixtures ----------------------------------------------------------

void WriteFile(const std::wstring& path, const char* text)
{
    // Binary mode keeps the \r\n of the constants as they are; text mode would turn them into
    // \r\r\n. A file that cannot be written ends the whole program, since no operation that reads
    // it could be judged.
    FILE* file = _wfopen(path.c_str(), L"wb");
    if (file == nullptr)
    {
        std::fprintf(stderr, "faults: cannot write %ls\n", path.c_str());
        std::exit(2);
    }
    std::fputs(text, file);
    std::fclose(file);
}

// The makers' files at their fixed paths, laid by the parent before the
// children of a fixture run (side by side, they must not rewrite files
// another one reads). Only HP's short form has a brand file of its own.
bool HasShortBrandFile(Fixture fixture)
{
    return fixture == Fixture::HpFileShort;
}

void LayFiles(bool shortBrandFile)
{
    // The result is not looked at because the folder may be there from an earlier run. If it
    // really is absent, the WriteFile that follows fails and ends the program.
    CreateDirectoryW(L"C:\\System.SAV", nullptr);
    WriteFile(L"C:\\System.SAV\\Brand.ini", shortBrandFile ? kBrandIniShort : kBrandIniFull);
    WriteFile(L"C:\\windows\\system32\\partner.ini", kPartnerIni);
    wchar_t common[MAX_PATH] = L"";
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, common)))
    {
        const std::wstring folder = std::wstring(common) + L"\\intel";
        CreateDirectoryW(folder.c_str(), nullptr);
        WriteFile(folder + L"\\PSIP.INI", kPsipIni);
    }
}

// What a child sets up itself: the fake maker libraries' answers and the
// firmware's table.
void SetUpFakes(Fixture fixture)
{
    // The HP fixtures are nested: hp-library sets both fakes up, hp-oeminfo just the vendor tag,
    // and the file fixtures neither. That is what leaves the later sources in place for the
    // library to fall back to.
    const bool library = fixture == Fixture::HpLibrary;
    const bool oemInfo = library || fixture == Fixture::HpOemInfo;
    // A null value removes the variable, so a setting inherited from the parent's environment
    // cannot make a fake answer in a fixture that wants it silent.
    SetEnvironmentVariableA(NUVOEM_FAKE_BRAND_VARIABLE, library ? kFakeBrand : nullptr);
    SetEnvironmentVariableA(NUVOEM_FAKE_VENDOR_TAG_VARIABLE, oemInfo ? kFakeVendorTag : nullptr);
    using namespace SmbiosBuilder;
    const Bytes table = Raw({Maker(1, "Dell Inc."), EndOfTable()});
    Faults::SetFirmwareTable(table);
}

// ---- One call of an operation --------------------------------------------

constexpr uint32_t kTagChars = NUVOEM_MIN_TAG_CHARS;
// The room past kTagChars shows a write past the buffer.
constexpr size_t kBufferChars = kTagChars + 16;
// Buffers are filled with this before a call, and any other value found afterwards counts as a
// write. Zero would not do as the fill, because a lone terminator written by the library would
// then go unnoticed.
constexpr wchar_t kUnwritten = 0xA5A5;
constexpr unsigned char kUnwrittenByte = 0xA5;

struct Outcome
{
    // hr and result differ just for an explanation: the call can succeed in describing a tag that
    // failed. Judge holds the record against hr and the tag against result.
    HRESULT hr = E_UNEXPECTED;      // what the call returned
    HRESULT result = E_UNEXPECTED;  // the tag's result (the record's, for an explanation)
    std::wstring tag;               // up to its NUL, or empty when untouched
    bool tagWritten = false;
    bool pastBuffer = false;        // a write past what the call was given
    bool recordWritten = false;
    std::wstring manufacturer;
    // Set only for an Explain call whose QueryInterface succeeded, so readers must test it for
    // null. It also makes Outcome movable but not copyable.
    std::unique_ptr<NUVOEM_EXPLANATION> explanation;
};

// True for a count of zero. The whole range is looked at, not just its first character, so a write
// that starts further in is found as well.
bool IsUnwritten(const wchar_t* chars, size_t count)
{
    return std::all_of(chars, chars + count, [](wchar_t c) { return c == kUnwritten; });
}

// `given` is the size the library was told, while the array holds kBufferChars; the characters
// from `given` to the end are the guard zone. pastBuffer is or-ed so that an earlier finding is
// kept.
void ReadBuffer(const wchar_t* buffer, uint32_t given, Outcome& outcome, std::wstring& text, bool& written)
{
    written = !IsUnwritten(buffer, given);
    outcome.pastBuffer = outcome.pastBuffer || !IsUnwritten(buffer + given, kBufferChars - given);
    text.clear();
    if (written)
    {
        // The search stops at `given`: a text without a terminator is taken as the full given
        // length instead of being read on into the guard zone.
        const wchar_t* end = std::find(buffer, buffer + given, L'\0');
        text.assign(buffer, end);
    }
}

// The fake WMI provider's calls, as pseudo imports.
struct WmiPseudoImport
{
    WmiStep step;
    const char* name;
    // Names the counter in the provider's FakeWmiCalls that belongs to this step. Run reads it
    // after the call and reports it to Faults, which is how the provider's methods get cases like
    // real imports.
    int FakeWmiCalls::*calls;
};

// Entry i goes with m_wmiIndexes[i], which Start fills in this order. The names must hold no
// spaces, because the parent reads them back from the child's output as single words.
const WmiPseudoImport kWmiCalls[] = {
    {WmiStep::CreateLocator, "IClassFactory::CreateInstance(WbemLocator)", &FakeWmiCalls::createInstanceCalls},
    {WmiStep::Connect, "IWbemLocator::ConnectServer", &FakeWmiCalls::connectCalls},
    {WmiStep::SetBlanket, "IClientSecurity::SetBlanket", &FakeWmiCalls::blanketCalls},
    {WmiStep::Query, "IWbemServices::ExecQuery", &FakeWmiCalls::queryCalls},
    {WmiStep::Next, "IEnumWbemClassObject::Next", &FakeWmiCalls::nextCalls},
    {WmiStep::Get, "IWbemClassObject::Get", &FakeWmiCalls::getCalls},
};

class CSweepChild
{
public:
    // Only the reference is kept, so the operation must outlive the child object. The entries of
    // Operations() do.
    CSweepChild(const Operation& operation) : m_operation(operation) {}

    // Must succeed before Run is called. NUVOEM.dll is already loaded by then, through the member
    // m_library, and the fakes' variables are set before the first call is made. For Dell the
    // pseudo imports come after Install, so they are further entries in the same list of imports.
    bool Start()
    {
        SetUpFakes(m_operation.fixture);
        if (!m_library.IsLoaded() || !Faults::Install(m_library.Module()))
        {
            std::fprintf(stderr, "faults: NUVOEM.dll cannot be loaded and hooked\n");
            return false;
        }
        if (IsDell())
        {
            CoInitialize(nullptr);
            for (const WmiPseudoImport& pseudo : kWmiCalls)
            {
                m_wmiIndexes.push_back(Faults::AddPseudoImport(pseudo.name));
            }
        }
        return true;
    }

    bool IsDell() const
    {
        return m_operation.fixture == Fixture::DellText || m_operation.fixture == Fixture::DellNumber;
    }

    // One whole use, as a host does it: factory, object, the call, release.
    Outcome Run(bool& referencesBack)
    {
        // Without the fake WMI provider there are no references to count, so the other fixtures
        // report them as given back.
        referencesBack = true;
        if (!IsDell())
        {
            return RunCall();
        }
        // Built anew for each run, so that a failure chosen for one run does not carry over to the
        // next.
        FakeWmiBehaviour behaviour = {WmiStep::None, S_OK, VT_BSTR, L"7XK2Q53", 0};
        if (m_operation.fixture == Fixture::DellNumber)
        {
            behaviour.valueType = VT_I4;
            behaviour.number = 4711;
        }
        for (size_t i = 0; i < std::size(kWmiCalls); ++i)
        {
            // Whether a provider method fails is settled before the call, since these methods are
            // not hooked like imports. One fault is armed at a time, so at most one step is
            // marked, and its result is taken from InjectedResult so that Judge sees the same
            // value the library was given.
            if (Faults::PseudoCallFails(m_wmiIndexes[i], static_cast<HRESULT>(WBEM_E_FAILED), RPC_E_DISCONNECTED))
            {
                behaviour.failingStep = kWmiCalls[i].step;
                behaviour.failure = Faults::InjectedResult();
            }
        }
        CFakeWmiProvider provider(behaviour);
        // Declared outside the inner block because the registration must be gone before references
        // are counted: one it still held would look like a leak of the library's. The provider
        // outlives the registration for the same reason.
        Outcome outcome;
        {
            CFakeWmiRegistration registration(provider);
            outcome = RunCall();
        }
        for (size_t i = 0; i < std::size(kWmiCalls); ++i)
        {
            // On the learning run these counts become the number of cases for each provider
            // method, as the wrappers' own counts do for imports.
            Faults::CountPseudoCalls(m_wmiIndexes[i], static_cast<unsigned>(provider.Calls().*kWmiCalls[i].calls));
        }
        referencesBack = provider.AllReferencesBack();
        return outcome;
    }

private:
    Outcome RunCall()
    {
        Outcome outcome;
        INUVOEMInfoAll* const info = m_library.CreateInfoAll();
        // Creating the object can itself be the injected failure. The outcome is then an ordinary
        // error with nothing written, which Judge accepts.
        if (info == nullptr)
        {
            outcome.hr = outcome.result = E_OUTOFMEMORY;
            return outcome;
        }
        wchar_t buffer[kBufferChars];
        std::fill(std::begin(buffer), std::end(buffer), kUnwritten);
        if (m_operation.call == Call::Plain)
        {
            // The library is told kTagChars although the array is 16 characters longer; the
            // difference is the guard zone ReadBuffer checks.
            outcome.hr = outcome.result = info->GetOEMVendorTag(m_operation.code, buffer, kTagChars);
            ReadBuffer(buffer, kTagChars, outcome, outcome.tag, outcome.tagWritten);
        }
        else if (m_operation.call == Call::Explain)
        {
            INUVOEMExplain* explain = nullptr;
            outcome.hr = info->QueryInterface(&IID_INUVOEMExplain, reinterpret_cast<void**>(&explain));
            if (SUCCEEDED(outcome.hr))
            {
                outcome.explanation.reset(new NUVOEM_EXPLANATION);
                // The byte pattern lets the check below tell an untouched record from one that was
                // written, even in part. It must be laid before the call.
                std::memset(outcome.explanation.get(), kUnwrittenByte, sizeof(NUVOEM_EXPLANATION));
                outcome.hr = explain->ExplainVendorTag(m_operation.code, buffer, kTagChars, outcome.explanation.get(),
                                                       sizeof(NUVOEM_EXPLANATION));
                explain->Release();
                const auto* bytes = reinterpret_cast<const unsigned char*>(outcome.explanation.get());
                outcome.recordWritten = !std::all_of(bytes, bytes + sizeof(NUVOEM_EXPLANATION),
                                                     [](unsigned char b) { return b == kUnwrittenByte; });
                // The record's result is read only when the call succeeded. After a failed call
                // the record should still hold the fill pattern, which is no result at all.
                outcome.result = SUCCEEDED(outcome.hr) ? outcome.explanation->result : outcome.hr;
            }
            else
            {
                outcome.result = outcome.hr;
            }
            ReadBuffer(buffer, kTagChars, outcome, outcome.tag, outcome.tagWritten);
        }
        else
        {
            INUVOEMSystemMaker* maker = nullptr;
            outcome.hr = info->QueryInterface(&IID_INUVOEMSystemMaker, reinterpret_cast<void**>(&maker));
            wchar_t manufacturer[NUVOEM_MIN_MANUFACTURER_CHARS + 16];
            std::fill(std::begin(manufacturer), std::end(manufacturer), kUnwritten);
            if (SUCCEEDED(outcome.hr))
            {
                // The vendor code goes into the same buffer as a tag would, but with a smaller
                // size given. ReadBuffer below must get that same size, or the guard zone would
                // start in the wrong place.
                outcome.hr = maker->GetSystemMaker(buffer, NUVOEM_VENDOR_CODE_CHARS, manufacturer,
                                                   NUVOEM_MIN_MANUFACTURER_CHARS);
                maker->Release();
            }
            outcome.result = outcome.hr;
            ReadBuffer(buffer, NUVOEM_VENDOR_CODE_CHARS, outcome, outcome.tag, outcome.tagWritten);
            bool manufacturerWritten = false;
            // The manufacturer has its own array with its own 16 guard characters, since
            // ReadBuffer knows only arrays of kBufferChars.
            outcome.pastBuffer = outcome.pastBuffer ||
                                 !IsUnwritten(manufacturer + NUVOEM_MIN_MANUFACTURER_CHARS, 16);
            manufacturerWritten = !IsUnwritten(manufacturer, NUVOEM_MIN_MANUFACTURER_CHARS);
            if (manufacturerWritten)
            {
                outcome.manufacturer.assign(manufacturer, std::find(manufacturer, std::end(manufacturer), L'\0'));
            }
            outcome.recordWritten = manufacturerWritten;
        }
        info->Release();
        return outcome;
    }

    const Operation& m_operation;
    CNuvoemLibrary m_library;
    std::vector<size_t> m_wmiIndexes;
};

// ---- Judging one case ----------------------------------------------------

struct Snapshot
{
    // In the order Faults::Balances gives them; HasLeaked names them by position.
    std::vector<long> balances;
    DWORD handles = 0;
    size_t heapBytes = 0;
};

// Adds up the blocks in use over the process's heaps, to show leaks that do not pass through the
// wrappers. A heap is locked while it is walked so that another thread, such as the watchdog,
// cannot change it halfway; one that cannot be locked is left out of the sum.
size_t HeapBytesInUse()
{
    HANDLE heaps[64];
    const DWORD count = GetProcessHeaps(64, heaps);
    size_t bytes = 0;
    for (DWORD i = 0; i < count && i < 64; ++i)
    {
        if (!HeapLock(heaps[i]))
        {
            continue;
        }
        PROCESS_HEAP_ENTRY entry = {};
        while (HeapWalk(heaps[i], &entry))
        {
            if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0)
            {
                bytes += entry.cbData;
            }
        }
        HeapUnlock(heaps[i]);
    }
    return bytes;
}

// The heap is measured last, so the vector of balances is already allocated and is part of the
// figure.
Snapshot TakeSnapshot()
{
    Snapshot snapshot;
    snapshot.balances = Faults::Balances();
    GetProcessHandleCount(GetCurrentProcess(), &snapshot.handles);
    snapshot.heapBytes = HeapBytesInUse();
    return snapshot;
}

// Repeats of a failing case for the leak check, and the heap growth over
// them that counts as a leak: less than a byte a call is the platform's
// own caches settling, a leaked block is at least 8 bytes a call.
constexpr int kSettleRepeats = 60;
constexpr int kLeakRepeats = 40;
// This is 40 bytes for 40 repeats. A block of 8 bytes lost in each repeat adds 320 and is
// reported, while growth of 40 bytes or less over the whole series passes.
constexpr size_t kHeapSlackBytes = kLeakRepeats;

// What a failed step of the explanation must look like for a later HP
// source's tag to stand: a step before the deciding one that the
// fault-free run did not have, that carries the injected failure or says
// the source could not be used (missing, unreadable, no export, the
// maker's answer unusable, a system failure). A failed read told as "not
// set" or "empty" does not stand.
bool ExplainsFailure(const Outcome& outcome, const Outcome& baseline, HRESULT injected)
{
    if (!outcome.explanation || !baseline.explanation)
    {
        return false;
    }
    const NUVOEM_EXPLANATION& record = *outcome.explanation;
    const NUVOEM_EXPLANATION& before = *baseline.explanation;
    // Bounded by the array as well as by stepCount: the count comes from a run under an injected
    // fault and must not lead the loop outside the record.
    for (uint32_t i = 0; i < record.stepCount && i < NUVOEM_EXPLAIN_MAX_STEPS; ++i)
    {
        const NUVOEM_EXPLAIN_STEP& step = record.steps[i];
        // The steps are in the order the sources were tried. Reaching the deciding one without a
        // fitting failure before it means the answer came from a later source with nothing to
        // explain why.
        if (step.decided)
        {
            return false;
        }
        const bool tells = step.result == injected || step.reason == NUVOEM_REASON_UNREADABLE ||
                           step.reason == NUVOEM_REASON_FAILED || step.reason == NUVOEM_REASON_MISSING ||
                           step.reason == NUVOEM_REASON_NO_EXPORT || step.reason == NUVOEM_REASON_MAKER_FAILED;
        // Both are needed: the step's own result must be an error, and it must be the injected one
        // or carry one of the reasons above.
        if (!FAILED(step.result) || !tells)
        {
            continue;
        }
        bool known = false;
        for (uint32_t j = 0; j < before.stepCount && j < NUVOEM_EXPLAIN_MAX_STEPS && !known; ++j)
        {
            // A step that failed with the same result, reason and source in the fault-free run
            // says nothing about the injected fault, so it does not count as an explanation.
            known = before.steps[j].result == step.result && before.steps[j].reason == step.reason &&
                    std::wcscmp(before.steps[j].source, step.source) == 0;
        }
        if (!known)
        {
            return true;
        }
    }
    return false;
}

// leak, written and wrong each make the sweep fail. laterSource is reported but allowed, and a
// case that has not fired is tallied as unreached.
struct Verdict
{
    bool fired = false;
    bool leak = false;
    bool written = false;
    bool wrong = false;
    bool laterSource = false;
    std::string note;
};

// Control characters become '?' too, so a line break in a damaged tag cannot split the child's
// one-line result in two.
std::string Narrow(const std::wstring& text)
{
    std::string narrow;
    for (wchar_t c : text)
    {
        narrow += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
    }
    return narrow;
}

std::string Hex(HRESULT value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(value));
    return text;
}

// Compares one case with the fault-free run. An error is accepted whatever its code, as long as
// nothing was written; a success must match the baseline or be a permitted later source's tag.
// Leaks are not judged here, because RunChild needs further runs to find them.
Verdict Judge(const Operation& operation, const std::string& import, const Outcome& outcome, const Outcome& baseline,
              HRESULT injected)
{
    Verdict verdict;
    std::ostringstream note;
    note << "hr " << Hex(outcome.hr);
    if (operation.call == Call::Explain && SUCCEEDED(outcome.hr))
    {
        note << " result " << Hex(outcome.result);
    }
    note << " tag \"" << (outcome.tagWritten ? Narrow(outcome.tag) : std::string("<untouched>")) << "\"";
    if (outcome.pastBuffer)
    {
        verdict.written = true;
        note << " written past the buffer";
    }
    if (FAILED(outcome.result) && outcome.tagWritten)
    {
        verdict.written = true;
        note << " tag written on an error";
    }
    // Goes by hr, not result: an explanation that succeeds in telling of a failed tag is meant to
    // fill its record.
    if (FAILED(outcome.hr) && outcome.recordWritten)
    {
        verdict.written = true;
        note << (operation.call == Call::Maker ? " manufacturer" : " record") << " written on an error";
    }
    // The manufacturer is part of the comparison, so a right vendor code with a changed or cut
    // manufacturer is not taken as the same answer.
    const bool same = outcome.result == baseline.result && outcome.tagWritten == baseline.tagWritten &&
                      outcome.tag == baseline.tag && outcome.manufacturer == baseline.manufacturer;
    if (SUCCEEDED(outcome.result) && !same)
    {
        const bool later = outcome.tagWritten &&
                           std::any_of(operation.laterTags.begin(), operation.laterTags.end(),
                                       [&](const wchar_t* tag) { return outcome.tag == tag; });
        // A plain call has no way to say why it fell back, so the tag alone is enough there. An
        // Explain call must also show the failed step.
        if (later && (operation.call != Call::Explain || ExplainsFailure(outcome, baseline, injected)))
        {
            verdict.laterSource = true;
            note << " (a later source's tag)";
        }
        else
        {
            verdict.wrong = true;
            note << (later ? " a later source's tag without the failure explained" : " success with another tag");
        }
    }
    // The firmware's own failure is not the absence of a maker.
    if (operation.call == Call::Maker && import == "GetSystemFirmwareTable" && outcome.hr == NUVOEM_E_NO_MAKER)
    {
        verdict.wrong = true;
        note << " a failed table read answered as no maker";
    }
    verdict.note = note.str();
    return verdict;
}

// Appends its findings to note and does not clear it. Callers that pass zero for handles and heap
// in both snapshots check the balances alone.
bool HasLeaked(const Snapshot& before, const Snapshot& after, std::string& note)
{
    // Matched by position to Faults::Balances: a balance added there needs its name here, in the
    // same place, or the loop below reads past this array.
    static const char* const kBalanceNames[] = {"CRT blocks", "heap blocks", "BSTRs", "module references",
                                                "kernel handles", "streams", "COM initialisations"};
    bool leaked = false;
    for (size_t i = 0; i < before.balances.size(); ++i)
    {
        // Any difference counts, a lower balance as well, since that means something was given
        // back more often than it was taken. Handles and heap bytes are held to growth alone.
        if (after.balances[i] != before.balances[i])
        {
            leaked = true;
            note += " " + std::string(kBalanceNames[i]) + " " + std::to_string(after.balances[i] - before.balances[i]);
        }
    }
    if (after.handles > before.handles)
    {
        leaked = true;
        note += " process handles +" + std::to_string(after.handles - before.handles);
    }
    if (after.heapBytes > before.heapBytes + kHeapSlackBytes)
    {
        leaked = true;
        note += " heap +" + std::to_string(after.heapBytes - before.heapBytes);
    }
    return leaked;
}

// ---- The child: one operation, one flavour ---------------------------------

volatile LONG g_currentCase = -1;
// Zero means that no case is running and keeps the watchdog quiet, as during the loading and the
// fault-free runs.
volatile ULONGLONG g_caseStarted = 0;
// Covers a whole case with its repeats, not one call: up to 1 run, 1 balance run and 60 + 40
// repeats, 102 in all.
constexpr ULONGLONG kCaseTimeoutMs = 60000;

// Flushed line by line because the child can end at any moment through TerminateProcess, which
// does not write out buffered output. The parent can blame a crash on a case only if the "case"
// line has already reached the pipe.
void Say(const std::string& line)
{
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The parent does not look for this "crash" line. It counts a crash when a child ends with a case
// begun, no result and no "hang" line; the line is there for whoever runs a child by hand.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* exception)
{
    std::printf("crash %ld %08lX\n", g_currentCase,
                static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode));
    std::fflush(stdout);
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

DWORD WINAPI Watchdog(void*)
{
    for (;;)
    {
        Sleep(500);
        // Copied once, because the main thread may set it to zero between the test and the
        // subtraction, and the difference from zero would look like a very long case.
        const ULONGLONG started = g_caseStarted;
        if (started != 0 && GetTickCount64() - started > kCaseTimeoutMs)
        {
            std::printf("hang %ld\n", g_currentCase);
            std::fflush(stdout);
            TerminateProcess(GetCurrentProcess(), 4);
        }
    }
}

// Speaks to the parent in lines on standard output: "baseline", "import", then "case" and "result"
// for each case, and "done" at the end. A child that leaves without "done" is either started again
// after the case it had begun or reported as broken.
int RunChild(const Operation& operation, Flavour flavour, long firstCase, bool repeatFailures)
{
    SetUnhandledExceptionFilter(ReportCrash);
    CloseHandle(CreateThread(nullptr, 0, Watchdog, nullptr, 0, nullptr));
    CSweepChild child(operation);
    if (!child.Start())
    {
        return 2;
    }
    bool referencesBack = true;
    // The first uses load what stays loaded; the third is the one learnt.
    child.Run(referencesBack);
    child.Run(referencesBack);
    // Drops the counts of the first two runs, so that Counts() below holds the calls of the third
    // alone. Otherwise the sweep would make cases for calls that a single run does not reach.
    Faults::ResetCounts();
    const Outcome baseline = child.Run(referencesBack);
    const std::vector<unsigned> counts = Faults::Counts();
    const std::vector<Faults::ImportInfo> imports = Faults::Imports();
    const bool expected = baseline.result == S_OK && baseline.tag == operation.tag;
    Say("baseline " + std::string(expected ? "ok " : "WRONG ") + Hex(baseline.result) + " \"" +
        Narrow(baseline.tag) + "\"");
    if (!expected)
    {
        // Nothing can be judged against a wrong baseline. Without "done" and without a begun case
        // the parent marks the sweep as broken.
        return 1;
    }
    for (size_t i = 0; i < imports.size(); ++i)
    {
        // For a reader of the child's output; the parent passes over these lines.
        Say("import " + imports[i].name + " " + (imports[i].failable ? "failable " : "counted ") +
            std::to_string(i < counts.size() ? counts[i] : 0));
    }
    // Numbers the cases through all failable imports. With counts of 3, 5 and 2 where the second
    // import is not failable, cases 0 to 2 belong to the first and 3 and 4 to the third.
    long ordinal = 0;
    for (size_t i = 0; i < imports.size(); ++i)
    {
        if (!imports[i].failable)
        {
            continue;
        }
        for (unsigned call = 0; call < counts[i]; ++call, ++ordinal)
        {
            // Skipped cases still advance the ordinal, because the loop header does it. A
            // restarted child thus gives the same numbers to the same calls, provided its learning
            // run counts the same calls.
            if (ordinal < firstCase)
            {
                continue;
            }
            g_currentCase = ordinal;
            g_caseStarted = GetTickCount64();
            Say("case " + std::to_string(ordinal) + " " + imports[i].name + " " + std::to_string(call));
            Faults::ResetCounts();
            // Just the balances, which are cheap enough to check on each case. Handles and heap
            // stay zero on both sides of the comparison, so they play no part.
            const Snapshot beforeCase = {Faults::Balances(), 0, 0};
            Faults::Arm(i, call, flavour);
            const Outcome outcome = child.Run(referencesBack);
            // Fired and the injected result belong to the armed fault, so they are fetched before
            // Disarm, and before the later runs arm it again.
            const bool fired = Faults::Fired();
            const HRESULT injected = Faults::InjectedResult();
            Faults::Disarm();
            Verdict verdict = Judge(operation, imports[i].name, outcome, baseline, injected);
            verdict.fired = fired;
            // What the library acquired through the wrappers it gave back
            // by the end of the call, exactly. A path's first run may keep
            // what it keeps for the thread's life (the C++ runtime's
            // exception state, at the first throw): a second run of the
            // case must then give everything back.
            std::string balanceNote;
            if (HasLeaked(beforeCase, {Faults::Balances(), 0, 0}, balanceNote))
            {
                const Snapshot beforeAgain = {Faults::Balances(), 0, 0};
                Faults::ResetCounts();
                Faults::Arm(i, call, flavour);
                child.Run(referencesBack);
                Faults::Disarm();
                balanceNote.clear();
                // The second run alone decides. What the first run kept is dropped from the note
                // as well, so a one-time allocation leaves no trace in the result.
                verdict.leak = HasLeaked(beforeAgain, {Faults::Balances(), 0, 0}, balanceNote);
                verdict.note += balanceNote;
            }
            // Holds the answer of the latest run, which is the second one if the balances called
            // for it.
            if (!referencesBack)
            {
                verdict.leak = true;
                verdict.note += " WMI references not given back";
            }
            // The leak check repeats the cases that did not give the
            // fault-free answer.
            const bool answeredAsBefore = outcome.result == baseline.result && outcome.tag == baseline.tag;
            // A case that gave the fault-free answer or did not reach its fault is not repeated:
            // the 100 extra runs go to the failure paths.
            if (fired && !answeredAsBefore && repeatFailures)
            {
                const auto repeat = [&](int times) {
                    for (int run = 0; run < times; ++run)
                    {
                        // The counts start again from zero so that the fault hits the same call of
                        // the import in each repeat.
                        Faults::ResetCounts();
                        Faults::Arm(i, call, flavour);
                        child.Run(referencesBack);
                        Faults::Disarm();
                        verdict.leak = verdict.leak || !referencesBack;
                    }
                };
                // The first repeats let the platform's own caches settle
                // (the loader's, the heap's); only the growth after them
                // counts.
                repeat(kSettleRepeats);
                const Snapshot before = TakeSnapshot();
                repeat(kLeakRepeats);
                // HasLeaked stands first so that it runs, and adds to the note, even when a leak
                // is already known; the other way round the || would skip it.
                verdict.leak = HasLeaked(before, TakeSnapshot(), verdict.note) || verdict.leak;
            }
            std::ostringstream line;
            // The fields are read back in this order by SweepOperation: ordinal, import, call,
            // fired, leak, written, wrong, later. The note comes last because it contains spaces
            // and takes the rest of the line.
            line << "result " << ordinal << " " << imports[i].name << " " << call << " " << (fired ? 1 : 0) << " "
                 << (verdict.leak ? 1 : 0) << " " << (verdict.written ? 1 : 0) << " " << (verdict.wrong ? 1 : 0)
                 << " " << (verdict.laterSource ? 1 : 0) << " " << verdict.note;
            // Stops the watchdog's clock before the result is sent, so a slow reader of the pipe
            // is not taken for a hang.
            g_caseStarted = 0;
            Say(line.str());
        }
    }
    Say("done");
    // The wrappers stay in NUVOEM.dll's table: it is never unloaded.
    TerminateProcess(GetCurrentProcess(), 0);
    return 0;
}

// ---- The parent ----------------------------------------------------------

struct Tally
{
    int cases = 0;
    int crashes = 0;
    int hangs = 0;
    int leaks = 0;
    int written = 0;
    int wrong = 0;
    int later = 0;
    int unreached = 0;

    void Add(const Tally& other)
    {
        cases += other.cases;
        crashes += other.crashes;
        hangs += other.hangs;
        leaks += other.leaks;
        written += other.written;
        wrong += other.wrong;
        later += other.later;
        unreached += other.unreached;
    }
};

struct Sweep
{
    std::map<std::pair<std::string, std::string>, Tally> byOperationAndImport;
    std::map<std::string, Tally> byImport;
    // Strict at 0 and realistic at 1, the same numbers the command line uses for the flavours.
    Tally total[2];
    std::vector<std::string> failures;
    // Set when a child could not do its sweep at all. It fails the program even if the tallies
    // show nothing bad.
    bool broken = false;
};

// Runs one child to its end; its standard output, line by line.
std::vector<std::string> RunChildProcess(const std::wstring& commandLine, DWORD& exitCode)
{
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    std::vector<std::string> lines;
    // Stays at this value when the child cannot be started, so the caller's message then shows
    // exit code FFFFFFFF.
    exitCode = ~0u;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
    {
        return lines;
    }
    // The child needs just the writing end, so the reading end is taken out of what it inherits.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into its command line, so it gets a copy and not the caller's
    // constant string.
    std::wstring mutableLine = commandLine;
    const BOOL started = CreateProcessW(nullptr, &mutableLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
    // The parent's own copy of the writing end has to go before the reading starts: while it is
    // open, ReadFile would wait for more after the child has ended.
    CloseHandle(writeEnd);
    if (!started)
    {
        CloseHandle(readEnd);
        return lines;
    }
    std::string pending;
    char chunk[4096];
    DWORD read = 0;
    // Read to the end before waiting for the process. The other way round, a child with more
    // output than the pipe holds would block on writing while the parent waited for it.
    while (ReadFile(readEnd, chunk, sizeof chunk, &read, nullptr) && read != 0)
    {
        pending.append(chunk, read);
        size_t end = 0;
        // A chunk can end in the middle of a line, so the rest stays in pending for the next one.
        // A last piece without a line end is dropped, which keeps a result cut off by a crash from
        // being counted.
        while ((end = pending.find('\n')) != std::string::npos)
        {
            std::string line = pending.substr(0, end);
            if (!line.empty() && line.back() == '\r')
            {
                line.pop_back();
            }
            lines.push_back(line);
            pending.erase(0, end + 1);
        }
    }
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return lines;
}

// Whether the children repeat each failing case for the heap and handle
// counts (the balances are checked on every case either way).
bool g_repeatFailures = true;

// Runs children until one says "done". Each restart begins after the case that ended the previous
// child, so the first case rises every time and the loop comes to an end.
void SweepOperation(size_t operationIndex, Flavour flavour, Sweep& sweep)
{
    const Operation& operation = Operations()[operationIndex];
    const std::string name = OperationName(operation);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    long first = 0;
    for (;;)
    {
        const std::wstring commandLine = L"\"" + std::wstring(self) + L"\" " + std::to_wstring(operationIndex) + L" " +
                                         (flavour == Flavour::Strict ? L"0" : L"1") + L" " + std::to_wstring(first) +
                                         (g_repeatFailures ? L" repeat" : L" once");
        DWORD exitCode = 0;
        const std::vector<std::string> lines = RunChildProcess(commandLine, exitCode);
        long begun = -1;
        std::string begunImport;
        unsigned begunCall = 0;
        bool done = false;
        bool hang = false;
        for (const std::string& line : lines)
        {
            std::istringstream in(line);
            std::string word;
            in >> word;
            if (word == "baseline" && line.find(" ok ") == std::string::npos)
            {
                sweep.broken = true;
                sweep.failures.push_back(name + " " + FlavourName(flavour) + ": fault-free run " + line);
            }
            else if (word == "case")
            {
                in >> begun >> begunImport >> begunCall;
            }
            else if (word == "hang")
            {
                hang = true;
            }
            else if (word == "result")
            {
                long ordinal = 0;
                std::string import;
                unsigned call = 0;
                int fired = 0, leak = 0, written = 0, wrong = 0, later = 0;
                in >> ordinal >> import >> call >> fired >> leak >> written >> wrong >> later;
                std::string note;
                std::getline(in, note);
                Tally tally;
                tally.cases = 1;
                tally.unreached = fired ? 0 : 1;
                tally.leaks = leak;
                tally.written = written;
                tally.later = later;
                tally.wrong = wrong;
                const std::string where = name + " " + FlavourName(flavour) + " " + import + " #" + std::to_string(call);
                if (leak || written || wrong)
                {
                    sweep.failures.push_back(where + ":" + note);
                }
                sweep.byOperationAndImport[{name, import}].Add(tally);
                sweep.byImport[import].Add(tally);
                sweep.total[flavour == Flavour::Strict ? 0 : 1].Add(tally);
                // The case is finished. If the child ends now, before the next "case" line, its
                // end is not blamed on a case that already has a result.
                begun = -1;
            }
            else if (word == "done")
            {
                done = true;
            }
        }
        if (done)
        {
            return;
        }
        // No case was open, so there is nothing to skip and a new child would most likely end the
        // same way. The operation is given up and the sweep marked as broken.
        if (begun < 0)
        {
            sweep.broken = true;
            sweep.failures.push_back(name + " " + FlavourName(flavour) + ": the child ended outside a case, exit code " +
                                     Hex(static_cast<HRESULT>(exitCode)));
            return;
        }
        Tally tally;
        tally.cases = 1;
        (hang ? tally.hangs : tally.crashes) = 1;
        sweep.failures.push_back(name + " " + FlavourName(flavour) + " " + begunImport + " #" +
                                 std::to_string(begunCall) + ": " +
                                 (hang ? "hang" : "crash, exit code " + Hex(static_cast<HRESULT>(exitCode))));
        sweep.byOperationAndImport[{name, begunImport}].Add(tally);
        sweep.byImport[begunImport].Add(tally);
        sweep.total[flavour == Flavour::Strict ? 0 : 1].Add(tally);
        // If case 7 ended the child, the next one starts at 8. Case 7 has been tallied here
        // already, as it sent no result of its own.
        first = begun + 1;
    }
}

void PrintRow(const std::string& label, const Tally& t)
{
    std::printf("| %-58s | %5d | %5d | %4d | %4d | %7d | %5d | %5d | %9d |\n", label.c_str(), t.cases, t.crashes,
                t.hangs, t.leaks, t.written, t.wrong, t.later, t.unreached);
}

void PrintHeader(const char* first)
{
    std::printf("| %-58s | cases | crash | hang | leak | written | wrong | later | unreached |\n", first);
    std::printf("|%s|-------|-------|------|------|---------|-------|-------|-----------|\n",
                std::string(60, '-').c_str());
}

// Takes no lock: it is called after the workers have ended, on the thread that started them.
void Merge(Sweep& into, const Sweep& from)
{
    for (const auto& [key, tally] : from.byOperationAndImport)
    {
        into.byOperationAndImport[key].Add(tally);
    }
    for (const auto& [import, tally] : from.byImport)
    {
        into.byImport[import].Add(tally);
    }
    into.total[0].Add(from.total[0]);
    into.total[1].Add(from.total[1]);
    into.failures.insert(into.failures.end(), from.failures.begin(), from.failures.end());
    into.broken = into.broken || from.broken;
}

// The children run side by side, a few at a time: each is one Wine
// process, and the machine has other work.
constexpr int kParallelChildren = 4;

// Each job has a Sweep of its own, so workers running side by side share no tallies.
struct Job
{
    size_t operation;
    Flavour flavour;
    Sweep sweep;
};

struct JobQueue
{
    std::vector<Job>* jobs;
    volatile LONG next;
};

DWORD WINAPI RunJobs(void* parameter)
{
    auto* const queue = static_cast<JobQueue*>(parameter);
    for (;;)
    {
        // InterlockedIncrement returns the new value, so the first caller gets job 0 and no two
        // workers get the same one. Workers that find the list used up push the counter further
        // past its end, which does no harm.
        const LONG job = InterlockedIncrement(&queue->next) - 1;
        if (job >= static_cast<LONG>(queue->jobs->size()))
        {
            return 0;
        }
        // The reference holds because the vector is complete before the workers start and is not
        // resized while they run.
        Job& next = (*queue->jobs)[job];
        SweepOperation(next.operation, next.flavour, next.sweep);
    }
}

// Every operation whose fixture has the brand file of the given form.
void SweepFixtureGroup(bool shortBrandFile, Sweep& sweep)
{
    LayFiles(shortBrandFile);
    std::vector<Job> jobs;
    for (size_t i = 0; i < Operations().size(); ++i)
    {
        if (HasShortBrandFile(Operations()[i].fixture) == shortBrandFile)
        {
            for (Flavour flavour : {Flavour::Strict, Flavour::Realistic})
            {
                jobs.push_back({i, flavour, {}});
            }
        }
    }
    // Lives on this stack frame and is used by the workers, so the function must not return before
    // they have ended.
    JobQueue queue = {&jobs, 0};
    std::vector<HANDLE> workers;
    for (int i = 0; i < kParallelChildren; ++i)
    {
        if (const HANDLE worker = CreateThread(nullptr, 0, RunJobs, &queue, 0, nullptr))
        {
            workers.push_back(worker);
        }
    }
    if (workers.empty())
    {
        // When no thread could be created, this thread does all the jobs itself.
        RunJobs(&queue);
    }
    WaitForMultipleObjects(static_cast<DWORD>(workers.size()), workers.data(), TRUE, INFINITE);
    for (HANDLE worker : workers)
    {
        CloseHandle(worker);
    }
    // Merged in the order of the jobs, not of their completion, so the failures are listed in the
    // same order whichever worker was faster.
    for (const Job& job : jobs)
    {
        Merge(sweep, job.sweep);
    }
}

int RunSweep()
{
    Sweep sweep;
    const ULONGLONG started = GetTickCount64();
    // The two groups run one after the other because both forms of the brand file use the same
    // path. The first call returns once its children have ended, and only then is the file
    // replaced.
    SweepFixtureGroup(false, sweep);
    SweepFixtureGroup(true, sweep);
#if defined(_WIN64)
    std::printf("Fault-injection sweep of NUVOEM.dll (x64), both flavours\n\n");
#else
    std::printf("Fault-injection sweep of NUVOEM.dll (x86), both flavours\n\n");
#endif
    PrintHeader("operation / import");
    for (const auto& [key, tally] : sweep.byOperationAndImport)
    {
        PrintRow(key.first + " / " + key.second, tally);
    }
    std::printf("\n");
    PrintHeader("import, all operations");
    for (const auto& [import, tally] : sweep.byImport)
    {
        PrintRow(import, tally);
    }
    std::printf("\n");
    PrintHeader("all");
    PrintRow("strict", sweep.total[0]);
    PrintRow("realistic", sweep.total[1]);
    std::printf("\n%zu failable functions reached (imports, run-time lookups, the fake WMI provider's methods); %.1f s\n",
                sweep.byImport.size(),
                static_cast<double>(GetTickCount64() - started) / 1000.0);
    for (const std::string& failure : sweep.failures)
    {
        std::printf("FAILED %s\n", failure.c_str());
    }
    const Tally& s = sweep.total[0];
    const Tally& r = sweep.total[1];
    // The later and unreached cases are left out: neither breaks a promise. They appear in the
    // table for information.
    const int bad = s.crashes + s.hangs + s.leaks + s.written + s.wrong + r.crashes + r.hangs + r.leaks + r.written +
                    r.wrong;
    std::fflush(stdout);
    return bad == 0 && !sweep.broken ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    // Four arguments make this process a child; SweepOperation writes them in this order, with "0"
    // for the strict flavour.
    if (argc == 5)
    {
        const size_t operation = std::strtoul(argv[1], nullptr, 10);
        if (operation >= Operations().size())
        {
            return 2;
        }
        return RunChild(Operations()[operation], argv[2][0] == '0' ? Flavour::Strict : Flavour::Realistic,
                        std::strtol(argv[3], nullptr, 10), std::strcmp(argv[4], "repeat") == 0);
    }
    // --once: no repeats of the failing cases, for a run whose heap is
    // validated at every call, where they would take minutes.
    g_repeatFailures = !(argc == 2 && std::strcmp(argv[1], "--once") == 0);
    return RunSweep();
}
