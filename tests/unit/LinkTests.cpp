// The primary side of a framework object (GetLink, SetLink, AttachLink) and
// a creation whose OnConstruct fails; both are reachable only from inside.
#include "KroFactoryImpl.h"
#include "NUVOEMInfoAll.h"
#include "support/RecordingLink.h"

#include <gtest/gtest.h>

namespace
{
// Checks how a framework object keeps its link, and how the factory cleans up when OnConstruct
// refuses. The link tests get their object from NewInfoAll, which casts the void pointer back to
// the interface it was asked for before going down to the class, since another order could give a
// wrong address. A CRecordingLink counts references and calls; it starts at one reference, so 2
// means that the object holds one. The links live on the stack, so each of these tests releases
// its object before it returns. The refusal tests compare module object counts instead.
CNUVOEMInfoAll* NewInfoAll()
{
    CKroFactoryImpl<CNUVOEMInfoAll> factory;
    void* out = nullptr;
    EXPECT_EQ(KRO_OK, factory.CreateInstance(&IID_INUVOEMInfoAll, &out));
    return static_cast<CNUVOEMInfoAll*>(static_cast<INUVOEMInfoAll*>(out));
}

TEST(Link, AttachLinkAttachesStoresAndReturnsKroOk)
{
    CNUVOEMInfoAll* object = NewInfoAll();
    CRecordingLink link;
    link.attachResult = 0x7FFF;  // any non-negative value counts as accepted
    EXPECT_EQ(KRO_OK, object->AttachLink(&link));
    EXPECT_EQ(1, link.attachCalls);
    EXPECT_EQ(Kro::ModuleHandle(), link.attachedModule);
    EXPECT_EQ(&link, object->GetLink());
    EXPECT_EQ(2, link.refCount);

    // Attaching the stored link again calls AttachModule but takes no reference.
    EXPECT_EQ(KRO_OK, object->AttachLink(&link));
    EXPECT_EQ(2, link.attachCalls);
    EXPECT_EQ(2, link.refCount);

    // The last Release detaches once, although AttachModule was called twice, and gives back the
    // single reference.
    EXPECT_EQ(0, object->Release());
    EXPECT_EQ(1, link.detachCalls);
    EXPECT_EQ(1, link.refCount);
}

TEST(Link, RefusedAttachKeepsThePreviousLink)
{
    CNUVOEMInfoAll* object = NewInfoAll();
    CRecordingLink previous;
    CRecordingLink refusing;
    refusing.attachResult = static_cast<KRORESULT>(0x80010999);
    ASSERT_EQ(KRO_OK, object->AttachLink(&previous));

    // The new link is asked before the stored one is let go; in the other order a refusal would
    // leave the object without a link. The refusal's own value comes back.
    EXPECT_EQ(static_cast<KRORESULT>(0x80010999), object->AttachLink(&refusing));
    EXPECT_EQ(&previous, object->GetLink());
    EXPECT_EQ(1, refusing.refCount) << "no reference is taken on a refusing link";
    EXPECT_EQ(1, refusing.attachCalls);

    EXPECT_EQ(0, object->Release());
    EXPECT_EQ(1, previous.detachCalls);
    EXPECT_EQ(0, refusing.detachCalls);
    EXPECT_EQ(1, previous.refCount);
}

TEST(Link, ReplacingOrClearingReleasesWithoutDetach)
{
    CNUVOEMInfoAll* object = NewInfoAll();
    CRecordingLink first;
    CRecordingLink second;
    object->SetLink(&first);
    EXPECT_EQ(2, first.refCount);
    EXPECT_EQ(0, first.attachCalls) << "SetLink never attaches";

    // refCount alone would not show an AddRef paired with a Release, so the calls are compared.
    const int callsBefore = first.TotalCalls();
    object->SetLink(&first);
    EXPECT_EQ(callsBefore, first.TotalCalls()) << "SetLink with the stored link makes no call";

    object->SetLink(&second);
    EXPECT_EQ(1, first.refCount);
    EXPECT_EQ(0, first.detachCalls);
    EXPECT_EQ(&second, object->GetLink());

    EXPECT_EQ(KRO_OK, object->AttachLink(nullptr)) << "a null link only releases the stored one";
    EXPECT_EQ(1, second.refCount);
    EXPECT_EQ(0, second.detachCalls);
    EXPECT_EQ(nullptr, object->GetLink());

    object->SetLink(nullptr);
    EXPECT_EQ(0, object->Release());
    EXPECT_EQ(0, first.detachCalls + second.detachCalls);
}

// A framework class whose OnConstruct refuses, to show what the factory
// does with a refusal.
class CRefusingObject : public CKroObjectImpl<CRefusingObject, IKroBase>
{
public:
    static bool AcceptsInterface(const GUID& iid) noexcept { return Kro::IsEqualId(iid, IID_IKroBase); }
    KRORESULT OnConstruct() override { return static_cast<KRORESULT>(0x80010777); }
};

TEST(Link, RefusedConstructionDestroysTheObjectAndLeavesTheLink)
{
    // Taken before the factory exists, because the factory counts as a module object too; that is
    // the 1 in before + 1.
    const LONG before = Kro::ModuleObjectCount();
    CKroFactoryImpl<CRefusingObject> factory;
    CRecordingLink link;
    // Starts as a non-null value, so the nullptr expected below must have been written by the
    // factory.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(static_cast<KRORESULT>(0x80010777), factory.CreateLinkedInstance(&IID_IKroBase, &out, &link));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(before + 1, Kro::ModuleObjectCount()) << "only the factory is left";
    EXPECT_EQ(0, link.TotalCalls());
}

// An OEM information object whose OnConstruct refuses after its
// QueryInterface has handed out a system maker, which holds a reference on it.
class CRefusingInfoAll : public CNUVOEMInfoAll
{
public:
    // Static, since the object is gone when the test looks. The count is not set back between
    // rounds, so the test compares it with the value before the call.
    static LONG volatile s_destroyed;
    ~CRefusingInfoAll() override { InterlockedIncrement(&s_destroyed); }
    KRORESULT OnConstruct() override { return static_cast<KRORESULT>(0x80010777); }
};
LONG volatile CRefusingInfoAll::s_destroyed = 0;

TEST(Link, RefusedConstructionReleasesWhatTheQueryHandedOut)
{
    const LONG before = Kro::ModuleObjectCount();
    CKroFactoryImpl<CRefusingInfoAll> factory;
    // Asked for the system maker, the query makes a second object that refers back to the first;
    // asked for INUVOEMInfoAll, it hands out the object itself. Both ways must end with one
    // destruction and a null out pointer.
    for (const GUID* iid : {&IID_INUVOEMSystemMaker, &IID_INUVOEMInfoAll})
    {
        SCOPED_TRACE(iid == &IID_INUVOEMSystemMaker ? "INUVOEMSystemMaker" : "INUVOEMInfoAll");
        const LONG destroyed = CRefusingInfoAll::s_destroyed;
        CRecordingLink link;
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(static_cast<KRORESULT>(0x80010777), factory.CreateLinkedInstance(iid, &out, &link));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(before + 1, Kro::ModuleObjectCount()) << "only the factory is left: no system maker either";
        EXPECT_EQ(destroyed + 1, CRefusingInfoAll::s_destroyed) << "destroyed once";
        EXPECT_EQ(0, link.TotalCalls());
    }
}
} // namespace
