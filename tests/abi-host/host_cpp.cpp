// A host written in C++: every operation of NUVOEM.dll through the abstract
// classes of nuvoem.h, the interfaces named by __uuidof where a host names
// them itself, and a link of its own. The same cases in the same order as
// host_c.c, so the transcripts match line for line. No exceptions, no
// run-time type information and no C++ runtime, as in a host built with
// /NODEFAULTLIB: Microsoft::WRL::ComPtr is header-only.
#include "host_cases.h"

#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace
{
// Field by field: without a C runtime there is no memcmp for IsEqualGUID.
bool IsSameId(const GUID& a, const GUID& b)
{
    bool same = a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3;
    // The last eight bytes are compared one at a time. Once same is false, the left operand of &&
    // keeps it false to the end, so one differing byte anywhere settles the result.
    for (int i = 0; i < 8; ++i)
    {
        same = same && a.Data4[i] == b.Data4[i];
    }
    return same;
}

// __uuidof gives every interface the identity of its IID constant.
void CheckUuids()
{
    // The later calls pass some identities as IID constants and others as __uuidof, so both
    // spellings have to carry equal values. A mismatch is reported here by interface name, before
    // any factory is asked for.
    HostCheck(IsSameId(__uuidof(IKroBase), IID_IKroBase), "__uuidof(IKroBase)");
    HostCheck(IsSameId(__uuidof(IKroFactory), IID_IKroFactory), "__uuidof(IKroFactory)");
    HostCheck(IsSameId(__uuidof(IKroFactory2), IID_IKroFactory2), "__uuidof(IKroFactory2)");
    HostCheck(IsSameId(__uuidof(INUVOEMInfoAll), IID_INUVOEMInfoAll), "__uuidof(INUVOEMInfoAll)");
    HostCheck(IsSameId(__uuidof(INUVOEMSystemMaker), IID_INUVOEMSystemMaker), "__uuidof(INUVOEMSystemMaker)");
    HostCheck(IsSameId(__uuidof(INUVOEMExplain), IID_INUVOEMExplain), "__uuidof(INUVOEMExplain)");
}

// The host's link: writes each call the library makes on it.
class HostLink : public IKroLink
{
public:
    // The handle is only kept for comparison in ModuleName; no reference on the module is taken or
    // given back.
    explicit HostLink(HMODULE library) : m_library(library) {}

    KRORESULT STDMETHODCALLTYPE QueryInterface(const GUID*, void** out) override
    {
        // A query on the link counts as an unexpected call: HostMain requires otherCalls to be 0
        // at the end.
        ++otherCalls;
        HostLine("  link.QueryInterface() = KRO_E_NOINTERFACE", nullptr, nullptr);
        if (out != nullptr)
        {
            *out = nullptr;
        }
        return KRO_E_NOINTERFACE;
    }
    LONG STDMETHODCALLTYPE AddRef() override
    {
        // The increment happens inside the argument, so the line shows the new count, the same
        // value that is returned: the first AddRef prints 2. The count is a plain LONG, so it
        // holds only while calls on the link arrive one at a time.
        HostLine("  link.AddRef() = ", HostDecimal(++refs), nullptr);
        return refs;
    }
    LONG STDMETHODCALLTYPE Release() override
    {
        // Reaching 0 would destroy nothing, because the link is a local variable of HostMain. The
        // count exists to be written out and compared with 1 at the end.
        HostLine("  link.Release() = ", HostDecimal(--refs), nullptr);
        return refs;
    }
    // Slots 3 to 8 are the host's own: the library never calls them.
    KRORESULT STDMETHODCALLTYPE Reserved3() override { return Reserved(); }
    KRORESULT STDMETHODCALLTYPE Reserved4() override { return Reserved(); }
    KRORESULT STDMETHODCALLTYPE Reserved5() override { return Reserved(); }
    KRORESULT STDMETHODCALLTYPE Reserved6() override { return Reserved(); }
    KRORESULT STDMETHODCALLTYPE Reserved7() override { return Reserved(); }
    KRORESULT STDMETHODCALLTYPE Reserved8() override { return Reserved(); }
    KRORESULT STDMETHODCALLTYPE DetachModule(HMODULE module) override
    {
        ++detachCalls;
        HostLine("  link.DetachModule(", ModuleName(module), ")");
        // The counts are read during the call itself, so the transcript shows whether the object
        // had already left the count, and whether its link reference was already given back, when
        // the library detached.
        HostLine("    objects alive: ", HostDecimal(HostGetObjectCount()), nullptr);
        HostLine("    link references: ", HostDecimal(refs), nullptr);
        return KRO_OK;
    }
    KRORESULT STDMETHODCALLTYPE AttachModule(HMODULE module) override
    {
        ++attachCalls;
        HostLine("  link.AttachModule(", ModuleName(module), ")");
        return KRO_OK;
    }

    // Starting at 1 means that balanced AddRef and Release calls bring it back to 1, which is what
    // HostMain checks once the linked objects are gone.
    LONG refs = 1;  // the host's own reference
    int attachCalls = 0;
    int detachCalls = 0;
    // Shared by QueryInterface and the reserved slots; any call on either makes the final check in
    // HostMain fail.
    int otherCalls = 0;

private:
    KRORESULT Reserved()
    {
        ++otherCalls;
        HostLine("  link.Reserved() called", nullptr, nullptr);
        return KRO_OK;
    }
    const char* ModuleName(HMODULE module) const
    {
        // Handles are compared by value, so a module other than the opened library shows up in the
        // transcript as a different text.
        return module == m_library ? "NUVOEM.dll" : "another module";
    }

    HMODULE m_library;
};

// N is deduced from the table passed by reference, so tables of different lengths need no separate
// count. refsAfter is what Release must return once a successful query's reference is given back;
// it is 1 when the caller holds the sole reference.
template <size_t N>
void QueryEach(IKroBase* object, const char* objectName, const HostIdentityCase (&cases)[N], LONG refsAfter)
{
    for (const HostIdentityCase& c : cases)
    {
        // The variable starts with its own address, a value that is neither null nor the object.
        // The checks below can then tell a pointer or a null stored by the call from a variable
        // that was left alone.
        void* out = &out;
        HostOperation(objectName, ".QueryInterface(", c.name, ")");
        HOST_CODE(object->QueryInterface(c.iid, &out), c.expected);
        if (KRO_SUCCEEDED(c.expected))
        {
            // One object, one table: every identity is the same pointer.
            HostCheck(out == object, "the same object");
            HostOperation("  ", objectName, ".Release()", nullptr);
            // A successful query adds a reference, which is given back at once so that each case
            // starts from the same count.
            HOST_COUNT(static_cast<IKroBase*>(out)->Release(), refsAfter);
        }
        else
        {
            HostCheck(out == nullptr, "a refused identity stores null");
        }
    }
    HostOperation(objectName, ".QueryInterface(IID_IKroBase, null out)", nullptr, nullptr);
    // IID_IKroBase is an identity the object does answer, so the refusal can come only from the
    // null out pointer.
    HOST_CODE(object->QueryInterface(&IID_IKroBase, nullptr), KRO_E_INVALIDARG);
}

void AskTags(INUVOEMInfoAll* info)
{
    for (const HostTagCase& c : kHostTagCases)
    {
        // The buffer is filled afresh for each case, so text written by one case can't pass for
        // the result of the next. It has 40 characters even when the case states 33 or 34, so a
        // write past the stated size lands in the fill.
        wchar_t buffer[HOST_TAG_CHARS];
        for (wchar_t& character : buffer)
        {
            character = L'#';
        }
        HostOperation("info.GetOEMVendorTag(", c.name, ")", nullptr);
        HOST_CODE(info->GetOEMVendorTag(c.code, c.nullBuffer ? nullptr : buffer, c.bufferChars), c.expected);
        // With a null buffer the library was given nothing to write to, so there is neither text
        // to report nor fill to compare.
        if (c.nullBuffer)
        {
            continue;
        }
        HostReportBuffer(buffer, HOST_TAG_CHARS);
        bool untouched = true;
        for (wchar_t character : buffer)
        {
            untouched = untouched && character == L'#';
        }
        // The check binds only when the case asks for it. For "0001" untouched is 1, so one
        // changed character fails; for "001" with 40 characters it is 0, and the check passes
        // whether or not a tag was written.
        HostCheck(!c.untouched || untouched, "the buffer is left as it was");
    }
}

// The explanation, reached from the OEM information object: for each tag
// case it gives what GetOEMVendorTag gives, with the same buffer, and at
// least one step; its own checks write nothing. Static: the record is
// large, and the host has no C runtime to allocate it.
NUVOEM_EXPLANATION g_explanation;

void ExplainTags(INUVOEMInfoAll* info)
{
    // Starts as null so that the test after the query can stop the function before a call through
    // a pointer that was not obtained.
    INUVOEMExplain* explain = nullptr;
    HostOperation("info.QueryInterface(IID_INUVOEMExplain)", nullptr, nullptr, nullptr);
    HOST_CODE(info->QueryInterface(&explain), KRO_OK);
    if (explain == nullptr)
    {
        return;
    }
    // A marker value: the next call states a size one byte too small, and finding 12345 still in
    // place afterwards shows that the step count was not written.
    g_explanation.stepCount = 12345u;
    HostOperation("explain.ExplainVendorTag(\"016\", explanation too small)", nullptr, nullptr, nullptr);
    HOST_CODE(explain->ExplainVendorTag(NUVOEM_VENDOR_GATEWAY, nullptr, 0, &g_explanation, sizeof g_explanation - 1),
              HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    HostCheck(g_explanation.stepCount == 12345u, "a small explanation is not written");
    HostOperation("explain.ExplainVendorTag(\"016\", null explanation)", nullptr, nullptr, nullptr);
    // Both the pointer and the size are unusable here, and E_POINTER is expected, so the null
    // check has to come before the size check.
    HOST_CODE(explain->ExplainVendorTag(NUVOEM_VENDOR_GATEWAY, nullptr, 0, nullptr, 0), E_POINTER);
    for (const HostTagCase& c : kHostTagCases)
    {
        wchar_t plain[HOST_TAG_CHARS];
        wchar_t explained[HOST_TAG_CHARS];
        for (uint32_t j = 0; j < HOST_TAG_CHARS; ++j)
        {
            plain[j] = L'#';
            explained[j] = L'#';
        }
        // This direct call is the reference for the comparison. It is not announced, since AskTags
        // has already written these cases to the transcript; its result and its buffer are only
        // kept for the checks below.
        const HRESULT plainResult = info->GetOEMVendorTag(c.code, c.nullBuffer ? nullptr : plain, c.bufferChars);
        HostOperation("explain.ExplainVendorTag(", c.name, ")", nullptr);
        // The call is expected to succeed even where the tag itself fails, because the tag's
        // outcome travels in the record. For "003" with 34 characters the call returns S_OK while
        // g_explanation.result must hold the E_FAIL that GetOEMVendorTag gave.
        HOST_CODE(explain->ExplainVendorTag(c.code, c.nullBuffer ? nullptr : explained, c.bufferChars,
                                            &g_explanation, sizeof g_explanation),
                  S_OK);
        bool same = true;
        // All 40 characters are compared, including those past the stated size, so both calls must
        // also leave the same part of the fill alone. For the null buffer case neither array is
        // passed, and they compare equal.
        for (uint32_t j = 0; j < HOST_TAG_CHARS; ++j)
        {
            same = same && plain[j] == explained[j];
        }
        HostCheck(g_explanation.result == plainResult, "the result GetOEMVendorTag gives");
        HostCheck(same, "the buffer GetOEMVendorTag writes");
        HostCheck(g_explanation.stepCount >= 1 && g_explanation.stepCount <= NUVOEM_EXPLAIN_MAX_STEPS,
                  "at least one step, within the record");
    }
    HostOperation("explain.Release()", nullptr, nullptr, nullptr);
    // The explanation object counts its own references: its count reaches 0 here while the caller
    // still holds info.
    HOST_COUNT(explain->Release(), 0);
}

// The system maker object, reached from the OEM information object. What
// the firmware names depends on the machine: that result is recorded.
void AskSystemMaker(INUVOEMInfoAll* info)
{
    INUVOEMSystemMaker* maker = nullptr;
    void* out = nullptr;
    HostOperation("info.QueryInterface(IID_INUVOEMSystemMaker)", nullptr, nullptr, nullptr);
    HOST_CODE(info->QueryInterface(&maker), KRO_OK);
    // The two pointers have unrelated types, so they are compared as plain addresses. Equal
    // addresses would mean that info had answered with itself.
    HostCheck(maker != nullptr && static_cast<void*>(maker) != static_cast<void*>(info), "an object of its own");
    if (maker == nullptr)
    {
        return;
    }
    HostOperation("GetObjectCount()", nullptr, nullptr, nullptr);
    // The factory, the OEM information object and the system maker are alive at this point, so the
    // function relies on the caller having no other object open.
    HOST_COUNT(HostGetObjectCount(), 3);
    HostOperation("maker.QueryInterface(IID_IKroBase)", nullptr, nullptr, nullptr);
    HOST_CODE(maker->QueryInterface(&IID_IKroBase, &out), KRO_OK);
    HostCheck(out == static_cast<void*>(info), "the OEM information object's IKroBase");
    HostOperation("info.Release()", nullptr, nullptr, nullptr);
    // The reference came through maker but was taken on info, so it is given back there. The 2
    // that remain are the caller's own and the one the system maker holds on info.
    HOST_COUNT(info->Release(), 2);
    HostOperation("maker.QueryInterface(IID_INUVOEMInfoAll)", nullptr, nullptr, nullptr);
    HOST_CODE(maker->QueryInterface(&IID_INUVOEMInfoAll, &out), KRO_OK);
    HostCheck(out == static_cast<void*>(info), "the OEM information object");
    HostOperation("info.Release()", nullptr, nullptr, nullptr);
    // The same balance as for IKroBase: the query raised info's count from 2 to 3, and this brings
    // it back to 2.
    HOST_COUNT(info->Release(), 2);
    wchar_t code[NUVOEM_VENDOR_CODE_CHARS];
    wchar_t name[NUVOEM_MIN_MANUFACTURER_CHARS];
    for (wchar_t& character : code)
    {
        character = L'#';
    }
    for (wchar_t& character : name)
    {
        character = L'#';
    }
    HostOperation("maker.GetSystemMaker(null code)", nullptr, nullptr, nullptr);
    HOST_CODE(maker->GetSystemMaker(nullptr, NUVOEM_VENDOR_CODE_CHARS, name, NUVOEM_MIN_MANUFACTURER_CHARS), E_POINTER);
    HostOperation("maker.GetSystemMaker(name of 64 characters)", nullptr, nullptr, nullptr);
    // Only the name buffer is too small, 64 characters where 65 are needed; the code buffer has
    // its full size. The call must still leave both alone, which the next check tests on their
    // first characters.
    HOST_CODE(maker->GetSystemMaker(code, NUVOEM_VENDOR_CODE_CHARS, name, NUVOEM_MIN_MANUFACTURER_CHARS - 1),
              HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    HostCheck(code[0] == L'#' && name[0] == L'#', "the buffers are left as they were");
    HostOperation("maker.GetSystemMaker()", nullptr, nullptr, nullptr);
    HOST_CODE(maker->GetSystemMaker(code, NUVOEM_VENDOR_CODE_CHARS, name, NUVOEM_MIN_MANUFACTURER_CHARS),
              HOST_NOT_CHECKED);
    HostReportBuffer(code, NUVOEM_VENDOR_CODE_CHARS);
    HostReportBuffer(name, NUVOEM_MIN_MANUFACTURER_CHARS);
    HostOperation("maker.Release()", nullptr, nullptr, nullptr);
    // The system maker's last reference goes here, and with it the one it held on info. Otherwise
    // HostMain's final release of info would not reach 0.
    HOST_COUNT(maker->Release(), 0);
}

// COM's identity rules for every pair of the OEM information object's and
// the system maker's interfaces; every reference taken is given back, by
// the ComPtrs that hold them.
void QueryPairs(INUVOEMInfoAll* info)
{
    // Kept as the one IKroBase pointer against which the answers below are measured.
    IKroBase* const identity = info;
    for (const HostIdentityCase& from : kHostPairInterfaces)
    {
        // Every interface is held as IKroBase here, which is enough because only the base methods
        // are called through it. The pointer is empty when its address is passed, so no earlier
        // reference is dropped.
        ComPtr<IKroBase> first;
        HostOperation("info.QueryInterface(", from.name, ")", nullptr);
        HOST_CODE(identity->QueryInterface(from.iid, &first), KRO_OK);
        if (!first)
        {
            continue;
        }
        for (const HostIdentityCase& to : kHostPairInterfaces)
        {
            ComPtr<IKroBase> second;
            HostOperation("  from ", from.name, " asked for ", to.name);
            HOST_CODE(first->QueryInterface(to.iid, &second), KRO_OK);
            if (!second)
            {
                continue;
            }
            // Three outcomes are possible. From IID_INUVOEMSystemMaker to IID_INUVOEMInfoAll must
            // lead back to identity; from IID_INUVOEMSystemMaker to itself must give the same
            // pointer as first; from IID_INUVOEMExplain to IID_INUVOEMSystemMaker must give
            // something other than identity. The identities are told apart by the address of the
            // constant, which works because the tables and HostIsTearOff name the same constants.
            if (!HostIsTearOff(to.iid))
            {
                HostCheck(second.Get() == identity, "the OEM information object's one pointer");
            }
            else if (from.iid == to.iid)
            {
                HostCheck(second.Get() == first.Get(), "a tear-off answers its own interface itself");
            }
            else
            {
                HostCheck(second.Get() != identity, "a tear-off of its own");
            }
            ComPtr<IKroBase> base;
            ComPtr<IKroBase> back;
            HostOperation("    .QueryInterface(IID_IKroBase)", nullptr, nullptr, nullptr);
            // As takes the identity from the type of the target pointer, so this asks for IKroBase
            // without naming its IID.
            HOST_CODE(second.As(&base), KRO_OK);
            HostCheck(base.Get() == identity, "IKroBase is one pointer whichever interface it is asked from");
            HostOperation("    .QueryInterface(", from.name, ") back", nullptr);
            // The way back has to work as well: whatever was reached from one interface must be
            // able to answer for that interface again.
            HOST_CODE(second->QueryInterface(from.iid, &back), KRO_OK);
        }
        // Has to come before the count. The inner pointers released theirs at the end of each
        // pass, but first may still keep a tear-off alive, which would make the count 3 instead of
        // the 2 for the factory and info.
        first.Reset();
        HostOperation("GetObjectCount()", nullptr, nullptr, nullptr);
        HOST_COUNT(HostGetObjectCount(), 2);
    }
}

// Returns the number of objects it created.
int CreateEach(IKroFactory2* factory, HostLink* link)
{
    // Counts only the objects really created and released again, so that HostMain can compare the
    // sum with the DetachModule calls.
    int createdObjects = 0;
    for (const HostIdentityCase& c : kHostCreatedIdentities)
    {
        void* out = &out;
        // A null link selects CreateInstance, any other CreateLinkedInstance; both run the same
        // cases and must give the same codes.
        if (link != nullptr)
        {
            HostOperation("factory.CreateLinkedInstance(", c.name, ", link)", nullptr);
            HOST_CODE(factory->CreateLinkedInstance(c.iid, &out, link), c.expected);
        }
        else
        {
            HostOperation("factory.CreateInstance(", c.name, ")", nullptr);
            HOST_CODE(factory->CreateInstance(c.iid, &out), c.expected);
        }
        if (KRO_SUCCEEDED(c.expected))
        {
            IKroBase* object = static_cast<IKroBase*>(out);
            HostCheck(object != nullptr, "an object");
            if (object == nullptr)
            {
                continue;
            }
            HostOperation("GetObjectCount()", nullptr, nullptr, nullptr);
            // Expects just the factory and the new object, so the caller must have released any
            // other object before calling.
            HOST_COUNT(HostGetObjectCount(), 2);
            HostOperation("  object.AddRef()", nullptr, nullptr, nullptr);
            // A count of 2 after one AddRef shows that the object was handed over with a single
            // reference, owned by the caller. The two releases that follow therefore end its life.
            HOST_COUNT(object->AddRef(), 2);
            HostOperation("  object.Release()", nullptr, nullptr, nullptr);
            HOST_COUNT(object->Release(), 1);
            HostOperation("  object.Release()", nullptr, nullptr, nullptr);
            HOST_COUNT(object->Release(), 0);
            ++createdObjects;
        }
        else
        {
            // Creation clears the out pointer when it fails, unlike GetFactory, which leaves it
            // alone for a refused class.
            HostCheck(out == nullptr, "a failed creation stores null");
        }
        HostOperation("GetObjectCount()", nullptr, nullptr, nullptr);
        // Checked after failures too: a refused identity must not leave a half-made object in the
        // count.
        HOST_COUNT(HostGetObjectCount(), 1);
    }
    if (link != nullptr)
    {
        HostOperation("factory.CreateLinkedInstance(IID_INUVOEMInfoAll, null out, link)", nullptr, nullptr, nullptr);
        HOST_CODE(factory->CreateLinkedInstance(&IID_INUVOEMInfoAll, nullptr, link), KRO_E_INVALIDARG);
    }
    else
    {
        HostOperation("factory.CreateInstance(IID_INUVOEMInfoAll, null out)", nullptr, nullptr, nullptr);
        HOST_CODE(factory->CreateInstance(&IID_INUVOEMInfoAll, nullptr), KRO_E_INVALIDARG);
    }
    return createdObjects;
}
} // namespace

extern "C" int HostMain(void)
{
    const HMODULE library = HostOpenLibrary();
    if (library == nullptr)
    {
        return 1;
    }
    CheckUuids();

    HostOperation("GetObjectCount()", nullptr, nullptr, nullptr);
    // The starting point: nothing is alive before the first factory, and the last count in this
    // function must return to the same 0.
    HOST_COUNT(HostGetObjectCount(), 0);
    for (const HostIdentityCase& c : kHostRefusedClasses)
    {
        void* out = &out;
        HostOperation("GetFactory(", c.name, ")", nullptr);
        HOST_CODE(HostGetFactory(c.iid, &out), c.expected);
        // The variable still holding its own address proves that not even null was stored.
        HostCheck(out == &out, "a refused class writes nothing");
    }
    HostOperation("GetFactory(CLSID_NUVOEMInfoAll, null out)", nullptr, nullptr, nullptr);
    HOST_CODE(HostGetFactory(&CLSID_NUVOEMInfoAll, nullptr), KRO_E_INVALIDARG);
    void* created = nullptr;
    HostOperation("GetFactory(CLSID_NUVOEMInfoAll)", nullptr, nullptr, nullptr);
    HOST_CODE(HostGetFactory(&CLSID_NUVOEMInfoAll, &created), KRO_OK);
    // The out pointer is untyped, so the cast relies on the factory being handed out as
    // IKroFactory2; QueryEach then checks that its identities share this one pointer.
    IKroFactory2* const factory = static_cast<IKroFactory2*>(created);
    HostCheck(factory != nullptr, "a factory");
    if (factory == nullptr)
    {
        return 1;
    }
    HostOperation("GetObjectCount()", nullptr, nullptr, nullptr);
    HOST_COUNT(HostGetObjectCount(), 1);

    HostOperation("factory.AddRef()", nullptr, nullptr, nullptr);
    HOST_COUNT(factory->AddRef(), 2);
    HostOperation("factory.Release()", nullptr, nullptr, nullptr);
    HOST_COUNT(factory->Release(), 1);
    QueryEach(factory, "factory", kHostFactoryIdentities, 1);
    // The number returned is not needed here, as there is no link whose calls could be counted.
    CreateEach(factory, nullptr);

    created = nullptr;
    HostOperation("factory.CreateInstance(IID_INUVOEMInfoAll)", nullptr, nullptr, nullptr);
    HOST_CODE(factory->CreateInstance(&__uuidof(INUVOEMInfoAll), &created), KRO_OK);
    INUVOEMInfoAll* info = static_cast<INUVOEMInfoAll*>(created);
    HostCheck(info != nullptr, "an OEM information object");
    if (info == nullptr)
    {
        return 1;
    }
    // Each of these five steps must leave info with one reference and no tear-off alive, because
    // the next ones compare exact reference and object counts.
    QueryEach(info, "info", kHostObjectIdentities, 1);
    AskTags(info);
    AskSystemMaker(info);
    ExplainTags(info);
    QueryPairs(info);
    HostOperation("info.Release()", nullptr, nullptr, nullptr);
    // Must reach 0 before the linked cases start: CreateEach expects no object but the factory and
    // its own.
    HOST_COUNT(info->Release(), 0);

    // A link given at creation is held, not attached; it is detached after
    // the object is gone and no longer counted.
    HostLink link(library);
    // Two of the created identities succeed, and the 1 stands for the object created just below,
    // so three DetachModule calls are expected in the end.
    const int linkedObjects = CreateEach(factory, &link) + 1;
    created = nullptr;
    HostOperation("factory.CreateLinkedInstance(IID_INUVOEMInfoAll, link)", nullptr, nullptr, nullptr);
    HOST_CODE(factory->CreateLinkedInstance(&__uuidof(INUVOEMInfoAll), &created, &link), KRO_OK);
    info = static_cast<INUVOEMInfoAll*>(created);
    HostCheck(info != nullptr, "a linked object");
    if (info == nullptr)
    {
        return 1;
    }
    // Exactly the smallest size accepted, so the E_FAIL expected below comes from the code "003"
    // and not from the buffer check.
    wchar_t buffer[NUVOEM_MIN_TAG_CHARS];
    HostOperation("linked.GetOEMVendorTag(\"003\", 34 characters)", nullptr, nullptr, nullptr);
    HOST_CODE(info->GetOEMVendorTag(L"003", buffer, NUVOEM_MIN_TAG_CHARS), E_FAIL);
    HostOperation("linked.AddRef()", nullptr, nullptr, nullptr);
    HOST_COUNT(info->AddRef(), 2);
    HostOperation("linked.Release()", nullptr, nullptr, nullptr);
    HOST_COUNT(info->Release(), 1);
    HostOperation("linked.Release()", nullptr, nullptr, nullptr);
    HOST_COUNT(info->Release(), 0);
    HostCheck(link.refs == 1, "every link reference given back");
    HostCheck(link.attachCalls == 0, "no AttachModule for a link given at creation");
    // Refused creations must not detach: the expected number covers only objects that came into
    // being, here 2 + 1 = 3.
    HostCheck(link.detachCalls == linkedObjects, "one DetachModule per linked object");
    HostCheck(link.otherCalls == 0, "no other call on the link");

    HostOperation("factory.Release()", nullptr, nullptr, nullptr);
    HOST_COUNT(factory->Release(), 0);
    HostOperation("GetObjectCount()", nullptr, nullptr, nullptr);
    // Closing the library comes after this count for a reason: an object still alive would be left
    // with methods in unloaded code.
    HOST_COUNT(HostGetObjectCount(), 0);
    HostCloseLibrary(library);
    return 0;
}
