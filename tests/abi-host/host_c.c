/* A host written in C: every operation of NUVOEM.dll through the C call
 * macros of nuvoem.h, and a link of its own. Built by MinGW and by clang in
 * MSVC mode, it checks the table layout and the calling convention apart
 * from the C++ compiler that built the library. */
#define COBJMACROS
#include "host_cases.h"

/* The host's link: writes each call the library makes on it. */
typedef struct HostLink
{
    /* Must stay the first member: the callbacks cast the IKroLink pointer they are given straight
       back to HostLink. */
    IKroLink itf;
    /* HostMain starts this at 1 for its own reference, so it has to be back at 1 once the library
       has let go of the link. */
    LONG refs;
    int attachCalls;
    int detachCalls;
    /* Counts QueryInterface and the reserved slots together; HostMain expects it to stay 0. */
    int otherCalls;
    /* The handle the host opened, compared with the module that the library passes to the attach
       and detach calls. */
    HMODULE library;
} HostLink;

/* Refuses every interface and counts the call, so a query made by the library shows up in
   HostMain's otherCalls check. */
static KRORESULT STDMETHODCALLTYPE LinkQueryInterface(IKroLink* self, const GUID* iid, void** out)
{
    (void)iid;
    ((HostLink*)self)->otherCalls++;
    HostLine("  link.QueryInterface() = KRO_E_NOINTERFACE", NULL, NULL);
    if (out != NULL)
    {
        *out = NULL;
    }
    return KRO_E_NOINTERFACE;
}

static LONG STDMETHODCALLTYPE LinkAddRef(IKroLink* self)
{
    const LONG refs = ++((HostLink*)self)->refs;
    HostLine("  link.AddRef() = ", HostDecimal(refs), NULL);
    return refs;
}

/* Reaching 0 frees nothing: the link is a local of HostMain, which reads its counters after the
   last object is gone. */
static LONG STDMETHODCALLTYPE LinkRelease(IKroLink* self)
{
    const LONG refs = --((HostLink*)self)->refs;
    HostLine("  link.Release() = ", HostDecimal(refs), NULL);
    return refs;
}

/* Slots 3 to 8 are the host's own: the library never calls them. */
static KRORESULT STDMETHODCALLTYPE LinkReserved(IKroLink* self)
{
    ((HostLink*)self)->otherCalls++;
    HostLine("  link.Reserved() called", NULL, NULL);
    return KRO_OK;
}

/* Prints the object count and the link's references as they stand during the call, so the trace
   shows whether the object was uncounted before the library detached. It changes no reference
   itself. */
static KRORESULT STDMETHODCALLTYPE LinkDetach(IKroLink* self, HMODULE module)
{
    HostLink* link = (HostLink*)self;
    link->detachCalls++;
    HostLine("  link.DetachModule(", module == link->library ? "NUVOEM.dll" : "another module", ")");
    HostLine("    objects alive: ", HostDecimal(HostGetObjectCount()), NULL);
    HostLine("    link references: ", HostDecimal(link->refs), NULL);
    return KRO_OK;
}

/* Fills its slot and counts: HostMain expects no attach for a link that was passed at creation. */
static KRORESULT STDMETHODCALLTYPE LinkAttach(IKroLink* self, HMODULE module)
{
    HostLink* link = (HostLink*)self;
    link->attachCalls++;
    HostLine("  link.AttachModule(", module == link->library ? "NUVOEM.dll" : "another module", ")");
    return KRO_OK;
}

/* The order is the contract: three identity slots, six reserved ones (3 to 8), detach at 9 and
   attach at 10. An entry out of place would make the library's call land in the wrong function. */
static const IKroLinkVtbl kLinkVtbl = {
    LinkQueryInterface, LinkAddRef, LinkRelease,
    LinkReserved, LinkReserved, LinkReserved, LinkReserved, LinkReserved, LinkReserved,
    LinkDetach, LinkAttach,
};

/* Asks object for each identity in cases and compares the answer with the table. refsAfter is the
   count that Release must return once the queried reference is given back, which is the number of
   references held on entry. */
static void QueryEach(IKroBase* object, const char* objectName, const HostIdentityCase* cases,
                      size_t count, LONG refsAfter)
{
    size_t i;
    for (i = 0; i < count; ++i)
    {
        /* The variable's own address is a start value that is not null, so a null found later must
           have been stored by the call. */
        void* out = &out;
        HostOperation(objectName, ".QueryInterface(", cases[i].name, ")");
        HOST_CODE(IKroBase_QueryInterface(object, cases[i].iid, &out), cases[i].expected);
        /* The expected result picks the branch: a granted identity hands over a reference that has
           to be released, a refused one hands over none. */
        if (KRO_SUCCEEDED(cases[i].expected))
        {
            /* One object, one table: every identity is the same pointer. */
            HostCheck(out == (void*)object, "the same object");
            HostOperation("  ", objectName, ".Release()", NULL);
            HOST_COUNT(IKroBase_Release((IKroBase*)out), refsAfter);
        }
        else
        {
            HostCheck(out == NULL, "a refused identity stores null");
        }
    }
    /* With nowhere to store the pointer, the answer has to be an argument error and not a missing
       interface. */
    HostOperation(objectName, ".QueryInterface(IID_IKroBase, null out)", NULL, NULL);
    HOST_CODE(IKroBase_QueryInterface(object, &IID_IKroBase, NULL), KRO_E_INVALIDARG);
}

/* Runs the shared tag cases against info. Each buffer goes in filled with '#', so that what the
   call wrote, and whether it wrote at all, can be read off afterwards. */
static void AskTags(INUVOEMInfoAll* info)
{
    size_t i;
    for (i = 0; i < sizeof kHostTagCases / sizeof kHostTagCases[0]; ++i)
    {
        const HostTagCase* c = &kHostTagCases[i];
        wchar_t buffer[HOST_TAG_CHARS];
        uint32_t j;
        int untouched = 1;
        for (j = 0; j < HOST_TAG_CHARS; ++j)
        {
            buffer[j] = L'#';
        }
        HostOperation("info.GetOEMVendorTag(", c->name, ")", NULL);
        /* The room announced is the case's own figure; a case that passes the buffer must not
           announce more than HOST_TAG_CHARS, the room the array has. */
        HOST_CODE(INUVOEMInfoAll_GetOEMVendorTag(info, c->code, c->nullBuffer ? NULL : buffer, c->bufferChars),
                  c->expected);
        if (c->nullBuffer)
        {
            continue;
        }
        HostReportBuffer(buffer, HOST_TAG_CHARS);
        for (j = 0; j < HOST_TAG_CHARS; ++j)
        {
            /* Drops to 0 at the first character that is no longer '#' and stays there. */
            untouched = untouched && buffer[j] == L'#';
        }
        /* Binds the cases marked untouched; for the others the check passes whatever was written. */
        HostCheck(!c->untouched || untouched, "the buffer is left as it was");
    }
}

/* The explanation, reached from the OEM information object: for each tag
 * case it gives what GetOEMVendorTag gives, with the same buffer, and at
 * least one step; its own checks write nothing. Static: the record is
 * large, and the host has no C runtime to allocate it. */
static NUVOEM_EXPLANATION g_explanation;

/* Takes the explain interface from info, tries its argument checks first, then runs each tag case
   through both calls and compares result and buffer. It must leave info's count as it found it, or
   HostMain's last Release would not reach 0. */
static void ExplainTags(INUVOEMInfoAll* info)
{
    INUVOEMExplain* explain = NULL;
    size_t i;
    HostOperation("info.QueryInterface(IID_INUVOEMExplain)", NULL, NULL, NULL);
    HOST_CODE(INUVOEMInfoAll_QueryInterface(info, &IID_INUVOEMExplain, (void**)&explain), KRO_OK);
    if (explain == NULL)
    {
        return;
    }
    /* A mark that the refused call has to leave alone: a size one byte below the record must be
       turned down before anything is written. */
    g_explanation.stepCount = 12345u;
    HostOperation("explain.ExplainVendorTag(\"016\", explanation too small)", NULL, NULL, NULL);
    HOST_CODE(INUVOEMExplain_ExplainVendorTag(explain, NUVOEM_VENDOR_GATEWAY, NULL, 0, &g_explanation,
                                              (uint32_t)sizeof g_explanation - 1),
              HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    HostCheck(g_explanation.stepCount == 12345u, "a small explanation is not written");
    HostOperation("explain.ExplainVendorTag(\"016\", null explanation)", NULL, NULL, NULL);
    /* Null with size 0 breaks both rules at once; expecting E_POINTER fixes that the null check
       comes before the size check. */
    HOST_CODE(INUVOEMExplain_ExplainVendorTag(explain, NUVOEM_VENDOR_GATEWAY, NULL, 0, NULL, 0), E_POINTER);
    for (i = 0; i < sizeof kHostTagCases / sizeof kHostTagCases[0]; ++i)
    {
        const HostTagCase* c = &kHostTagCases[i];
        wchar_t plain[HOST_TAG_CHARS];
        wchar_t explained[HOST_TAG_CHARS];
        HRESULT plainResult;
        int same = 1;
        uint32_t j;
        /* Both buffers start alike, so the comparison over the full length also covers the
           characters that neither call wrote. */
        for (j = 0; j < HOST_TAG_CHARS; ++j)
        {
            plain[j] = L'#';
            explained[j] = L'#';
        }
        /* This result is the yardstick for the explained call; it is kept and not compared with
           the table, which AskTags has done. */
        plainResult = INUVOEMInfoAll_GetOEMVendorTag(info, c->code, c->nullBuffer ? NULL : plain, c->bufferChars);
        HostOperation("explain.ExplainVendorTag(", c->name, ")", NULL);
        /* S_OK is expected even for a case whose tag fails: the call reports that it explained,
           and the tag's own result is in g_explanation.result. */
        HOST_CODE(INUVOEMExplain_ExplainVendorTag(explain, c->code, c->nullBuffer ? NULL : explained,
                                                  c->bufferChars, &g_explanation,
                                                  (uint32_t)sizeof g_explanation),
                  S_OK);
        for (j = 0; j < HOST_TAG_CHARS; ++j)
        {
            same = same && plain[j] == explained[j];
        }
        HostCheck(g_explanation.result == plainResult, "the result GetOEMVendorTag gives");
        HostCheck(same, "the buffer GetOEMVendorTag writes");
        HostCheck(g_explanation.stepCount >= 1 && g_explanation.stepCount <= NUVOEM_EXPLAIN_MAX_STEPS,
                  "at least one step, within the record");
    }
    HostOperation("explain.Release()", NULL, NULL, NULL);
    /* The 0 is the explain interface's own count, kept apart from that of info, which HostMain
       still holds. */
    HOST_COUNT(INUVOEMExplain_Release(explain), 0);
}

/* The system maker object, reached from the OEM information object. What
 * the firmware names depends on the machine: that result is recorded. */
static void AskSystemMaker(INUVOEMInfoAll* info)
{
    INUVOEMSystemMaker* maker = NULL;
    IKroBase* base = NULL;
    wchar_t code[NUVOEM_VENDOR_CODE_CHARS];
    wchar_t name[NUVOEM_MIN_MANUFACTURER_CHARS];
    size_t j;
    HostOperation("info.QueryInterface(IID_INUVOEMSystemMaker)", NULL, NULL, NULL);
    HOST_CODE(INUVOEMInfoAll_QueryInterface(info, &IID_INUVOEMSystemMaker, (void**)&maker), KRO_OK);
    HostCheck(maker != NULL && (void*)maker != (void*)info, "an object of its own");
    if (maker == NULL)
    {
        return;
    }
    HostOperation("GetObjectCount()", NULL, NULL, NULL);
    /* The three are the factory, info and the maker, which counts as an object beside info. */
    HOST_COUNT(HostGetObjectCount(), 3);
    HostOperation("maker.QueryInterface(IID_IKroBase)", NULL, NULL, NULL);
    HOST_CODE(INUVOEMSystemMaker_QueryInterface(maker, &IID_IKroBase, (void**)&base), KRO_OK);
    HostCheck((void*)base == (void*)info, "the OEM information object's IKroBase");
    HostOperation("info.Release()", NULL, NULL, NULL);
    /* Three references stood before this: HostMain's, the one the query added through base, and
       one the maker holds on info. Base is the same pointer as info, so releasing through info
       gives back the queried one. */
    HOST_COUNT(INUVOEMInfoAll_Release(info), 2);
    HostOperation("maker.QueryInterface(IID_INUVOEMInfoAll)", NULL, NULL, NULL);
    /* The reference in base was given back above, so the variable is free to take the next one. */
    HOST_CODE(INUVOEMSystemMaker_QueryInterface(maker, &IID_INUVOEMInfoAll, (void**)&base), KRO_OK);
    HostCheck((void*)base == (void*)info, "the OEM information object");
    HostOperation("info.Release()", NULL, NULL, NULL);
    HOST_COUNT(INUVOEMInfoAll_Release(info), 2);
    for (j = 0; j < NUVOEM_VENDOR_CODE_CHARS; ++j)
    {
        code[j] = L'#';
    }
    for (j = 0; j < NUVOEM_MIN_MANUFACTURER_CHARS; ++j)
    {
        name[j] = L'#';
    }
    HostOperation("maker.GetSystemMaker(null code)", NULL, NULL, NULL);
    /* The sizes and the name buffer are good, which leaves the null code as the one cause of
       E_POINTER. */
    HOST_CODE(INUVOEMSystemMaker_GetSystemMaker(maker, NULL, NUVOEM_VENDOR_CODE_CHARS, name, NUVOEM_MIN_MANUFACTURER_CHARS),
              E_POINTER);
    HostOperation("maker.GetSystemMaker(name of 64 characters)", NULL, NULL, NULL);
    /* One character below the minimum is refused although the array behind it is large enough: the
       announced size decides. */
    HOST_CODE(INUVOEMSystemMaker_GetSystemMaker(maker, code, NUVOEM_VENDOR_CODE_CHARS, name, NUVOEM_MIN_MANUFACTURER_CHARS - 1),
              HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    /* Looks at the first character of each buffer after both refused calls, before the full call
       below can overwrite the marks. */
    HostCheck(code[0] == L'#' && name[0] == L'#', "the buffers are left as they were");
    HostOperation("maker.GetSystemMaker()", NULL, NULL, NULL);
    HOST_CODE(INUVOEMSystemMaker_GetSystemMaker(maker, code, NUVOEM_VENDOR_CODE_CHARS, name, NUVOEM_MIN_MANUFACTURER_CHARS),
              HOST_NOT_CHECKED);
    HostReportBuffer(code, NUVOEM_VENDOR_CODE_CHARS);
    HostReportBuffer(name, NUVOEM_MIN_MANUFACTURER_CHARS);
    HostOperation("maker.Release()", NULL, NULL, NULL);
    /* The maker's own count ends here, and its reference on info has to go with it, or HostMain's
       info.Release would not return 0. */
    HOST_COUNT(INUVOEMSystemMaker_Release(maker), 0);
}

/* COM's identity rules for every pair of the OEM information object's and
 * the system maker's interfaces; every reference taken is given back. */
static void QueryPairs(INUVOEMInfoAll* info)
{
    const size_t count = sizeof kHostPairInterfaces / sizeof kHostPairInterfaces[0];
    /* The address of info stands for the object's identity, since its IKroBase is that same
       pointer, as AskSystemMaker checked. */
    IKroBase* identity = (IKroBase*)info;
    size_t i;
    size_t j;
    /* Each interface of the table serves in turn as the starting point, and from it each one is
       asked for, itself included. */
    for (i = 0; i < count; ++i)
    {
        const HostIdentityCase* from = &kHostPairInterfaces[i];
        IKroBase* first = NULL;
        HostOperation("info.QueryInterface(", from->name, ")", NULL);
        HOST_CODE(IKroBase_QueryInterface(identity, from->iid, (void**)&first), KRO_OK);
        if (first == NULL)
        {
            continue;
        }
        for (j = 0; j < count; ++j)
        {
            const HostIdentityCase* to = &kHostPairInterfaces[j];
            IKroBase* second = NULL;
            IKroBase* base = NULL;
            IKroBase* back = NULL;
            HostOperation("  from ", from->name, " asked for ", to->name);
            HOST_CODE(IKroBase_QueryInterface(first, to->iid, (void**)&second), KRO_OK);
            if (second == NULL)
            {
                continue;
            }
            /* Interfaces that are not tear-offs share the object's address, whichever interface
               the query started from. */
            if (!HostIsTearOff(to->iid))
            {
                HostCheck(second == identity, "the OEM information object's one pointer");
            }
            else if (from->iid == to->iid)
            {
                /* Comparing the iid pointers is enough, as from and to point into one table.
                   Asking a tear-off for its own interface must not make a second one. */
                HostCheck(second == first, "a tear-off answers its own interface itself");
            }
            else
            {
                HostCheck(second != identity, "a tear-off of its own");
            }
            HostOperation("    .QueryInterface(IID_IKroBase)", NULL, NULL, NULL);
            HOST_CODE(IKroBase_QueryInterface(second, &IID_IKroBase, (void**)&base), KRO_OK);
            HostCheck(base == identity, "IKroBase is one pointer whichever interface it is asked from");
            HostOperation("    .QueryInterface(", from->name, ") back", NULL);
            /* COM wants a granted query to work in the other direction too. The result alone is
               checked, not the pointer, because COM lets a tear-off be made anew for a query. */
            HOST_CODE(IKroBase_QueryInterface(second, from->iid, (void**)&back), KRO_OK);
            if (back != NULL)
            {
                IKroBase_Release(back);
            }
            if (base != NULL)
            {
                IKroBase_Release(base);
            }
            /* Second is released after back and base, which were asked from it; first stays alive
               for the next round of the inner loop. */
            IKroBase_Release(second);
        }
        IKroBase_Release(first);
        HostOperation("GetObjectCount()", NULL, NULL, NULL);
        /* These are the factory and info. A higher count would mean that a tear-off outlived the
           references taken in the inner loop. */
        HOST_COUNT(HostGetObjectCount(), 2);
    }
}

/* Returns the number of objects it created. */
static int CreateEach(IKroFactory2* factory, HostLink* link)
{
    /* Leaves out refused cases, so that HostMain can match the number with the DetachModule calls. */
    int createdObjects = 0;
    size_t i;
    for (i = 0; i < sizeof kHostCreatedIdentities / sizeof kHostCreatedIdentities[0]; ++i)
    {
        const HostIdentityCase* c = &kHostCreatedIdentities[i];
        /* A failed creation has to store null, and a variable that began as null would hide it if
           the call stored nothing. */
        void* out = &out;
        /* The same cases run with and without a link; a null link selects CreateInstance. */
        if (link != NULL)
        {
            HostOperation("factory.CreateLinkedInstance(", c->name, ", link)", NULL);
            HOST_CODE(IKroFactory2_CreateLinkedInstance(factory, c->iid, &out, &link->itf), c->expected);
        }
        else
        {
            HostOperation("factory.CreateInstance(", c->name, ")", NULL);
            HOST_CODE(IKroFactory2_CreateInstance(factory, c->iid, &out), c->expected);
        }
        if (KRO_SUCCEEDED(c->expected))
        {
            IKroBase* object = (IKroBase*)out;
            HostCheck(object != NULL, "an object");
            if (object == NULL)
            {
                /* Passes over the count as well: without an object there is no detach to expect. */
                continue;
            }
            HostOperation("GetObjectCount()", NULL, NULL, NULL);
            /* The factory and the new object. */
            HOST_COUNT(HostGetObjectCount(), 2);
            HostOperation("  object.AddRef()", NULL, NULL, NULL);
            /* A new object starts with one reference, so the steps run 2, 1, 0. The last one ends
               the object, and for a linked object that is where its DetachModule call is due. */
            HOST_COUNT(IKroBase_AddRef(object), 2);
            HostOperation("  object.Release()", NULL, NULL, NULL);
            HOST_COUNT(IKroBase_Release(object), 1);
            HostOperation("  object.Release()", NULL, NULL, NULL);
            HOST_COUNT(IKroBase_Release(object), 0);
            ++createdObjects;
        }
        else
        {
            HostCheck(out == NULL, "a failed creation stores null");
        }
        HostOperation("GetObjectCount()", NULL, NULL, NULL);
        /* Back to the factory alone, whether the case made and ended an object or was refused. */
        HOST_COUNT(HostGetObjectCount(), 1);
    }
    if (link != NULL)
    {
        HostOperation("factory.CreateLinkedInstance(IID_INUVOEMInfoAll, null out, link)", NULL, NULL, NULL);
        /* Adds nothing to createdObjects: no object comes of the call, so neither a detach nor a
           lasting link reference may follow from it. */
        HOST_CODE(IKroFactory2_CreateLinkedInstance(factory, &IID_INUVOEMInfoAll, NULL, &link->itf),
                  KRO_E_INVALIDARG);
    }
    else
    {
        HostOperation("factory.CreateInstance(IID_INUVOEMInfoAll, null out)", NULL, NULL, NULL);
        HOST_CODE(IKroFactory2_CreateInstance(factory, &IID_INUVOEMInfoAll, NULL), KRO_E_INVALIDARG);
    }
    return createdObjects;
}

int HostMain(void)
{
    HMODULE library = HostOpenLibrary();
    IKroFactory2* factory = NULL;
    INUVOEMInfoAll* info = NULL;
    HostLink link;
    int linkedObjects;
    size_t i;
    if (library == NULL)
    {
        return 1;
    }

    HostOperation("GetObjectCount()", NULL, NULL, NULL);
    HOST_COUNT(HostGetObjectCount(), 0);
    for (i = 0; i < sizeof kHostRefusedClasses / sizeof kHostRefusedClasses[0]; ++i)
    {
        void* out = &out;
        HostOperation("GetFactory(", kHostRefusedClasses[i].name, ")", NULL);
        HOST_CODE(HostGetFactory(kHostRefusedClasses[i].iid, &out), kHostRefusedClasses[i].expected);
        /* Differs from QueryInterface and the create calls, which store null on a refusal: here
           the caller's variable must keep its old value. */
        HostCheck(out == &out, "a refused class writes nothing");
    }
    HostOperation("GetFactory(CLSID_NUVOEMInfoAll, null out)", NULL, NULL, NULL);
    HOST_CODE(HostGetFactory(&CLSID_NUVOEMInfoAll, NULL), KRO_E_INVALIDARG);
    HostOperation("GetFactory(CLSID_NUVOEMInfoAll)", NULL, NULL, NULL);
    HOST_CODE(HostGetFactory(&CLSID_NUVOEMInfoAll, (void**)&factory), KRO_OK);
    HostCheck(factory != NULL, "a factory");
    if (factory == NULL)
    {
        return 1;
    }
    HostOperation("GetObjectCount()", NULL, NULL, NULL);
    /* The factory itself counts as an object; one left behind by the refused requests above would
       make this more than 1. */
    HOST_COUNT(HostGetObjectCount(), 1);

    HostOperation("factory.AddRef()", NULL, NULL, NULL);
    HOST_COUNT(IKroFactory2_AddRef(factory), 2);
    HostOperation("factory.Release()", NULL, NULL, NULL);
    HOST_COUNT(IKroFactory2_Release(factory), 1);
    /* The host holds a single reference on the factory, so each queried one must bring Release
       back to 1. */
    QueryEach((IKroBase*)factory, "factory", kHostFactoryIdentities,
              sizeof kHostFactoryIdentities / sizeof kHostFactoryIdentities[0], 1);
    /* Without a link there are no detach calls to match, so the returned number is dropped. */
    CreateEach(factory, NULL);

    HostOperation("factory.CreateInstance(IID_INUVOEMInfoAll)", NULL, NULL, NULL);
    HOST_CODE(IKroFactory2_CreateInstance(factory, &IID_INUVOEMInfoAll, (void**)&info), KRO_OK);
    HostCheck(info != NULL, "an OEM information object");
    if (info == NULL)
    {
        return 1;
    }
    QueryEach((IKroBase*)info, "info", kHostObjectIdentities,
              sizeof kHostObjectIdentities / sizeof kHostObjectIdentities[0], 1);
    /* These calls share one info object and each has to give back what it takes: the object counts
       expected inside them, 3 and 2, and the final 0 below rest on that. */
    AskTags(info);
    AskSystemMaker(info);
    ExplainTags(info);
    QueryPairs(info);
    HostOperation("info.Release()", NULL, NULL, NULL);
    HOST_COUNT(INUVOEMInfoAll_Release(info), 0);

    /* A link given at creation is held, not attached; it is detached after
     * the object is gone and no longer counted. */
    memset(&link, 0, sizeof link);
    /* The table has to be in place before the link is handed over, since the library reaches the
       callbacks through it. */
    link.itf.lpVtbl = &kLinkVtbl;
    link.refs = 1;
    link.library = library;
    /* The one added is the linked object created next, so that the sum can be compared with
       detachCalls at the end. */
    linkedObjects = CreateEach(factory, &link) + 1;
    HostOperation("factory.CreateLinkedInstance(IID_INUVOEMInfoAll, link)", NULL, NULL, NULL);
    HOST_CODE(IKroFactory2_CreateLinkedInstance(factory, &IID_INUVOEMInfoAll, (void**)&info, &link.itf),
              KRO_OK);
    HostCheck(info != NULL, "a linked object");
    if (info == NULL)
    {
        return 1;
    }
    HostOperation("linked.GetOEMVendorTag(\"003\", 34 characters)", NULL, NULL, NULL);
    {
        wchar_t buffer[NUVOEM_MIN_TAG_CHARS];
        /* E_FAIL is the expected answer for this code; the call puts a linked object to use
           between its creation and its release. */
        HOST_CODE(INUVOEMInfoAll_GetOEMVendorTag(info, L"003", buffer, NUVOEM_MIN_TAG_CHARS), E_FAIL);
    }
    HostOperation("linked.AddRef()", NULL, NULL, NULL);
    HOST_COUNT(INUVOEMInfoAll_AddRef(info), 2);
    HostOperation("linked.Release()", NULL, NULL, NULL);
    HOST_COUNT(INUVOEMInfoAll_Release(info), 1);
    HostOperation("linked.Release()", NULL, NULL, NULL);
    HOST_COUNT(INUVOEMInfoAll_Release(info), 0);
    /* The link's counters are read after the last linked object has ended, when its reference must
       be back and its detach already made. */
    HostCheck(link.refs == 1, "every link reference given back");
    HostCheck(link.attachCalls == 0, "no AttachModule for a link given at creation");
    HostCheck(link.detachCalls == linkedObjects, "one DetachModule per linked object");
    HostCheck(link.otherCalls == 0, "no other call on the link");

    HostOperation("factory.Release()", NULL, NULL, NULL);
    HOST_COUNT(IKroFactory2_Release(factory), 0);
    HostOperation("GetObjectCount()", NULL, NULL, NULL);
    /* Has to be 0 before the library is closed, because the code and the table of a living object
       lie inside it. */
    HOST_COUNT(HostGetObjectCount(), 0);
    HostCloseLibrary(library);
    return 0;
}
