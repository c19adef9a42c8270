#include "KroObjectImpl.h"

namespace Kro
{
LONG DestroyReleasedObject(IKroBaseImpl<CKroThreadSafeRefCount>& object, IKroLink* const& link)
{
    object.OnFinalRelease();
    // The link must outlive the object: DetachModule runs after the object
    // is gone and no longer counted, so take a reference first.
    IKroLink* const kept = link;
    if (kept != nullptr)
    {
        kept->AddRef();
    }
    delete &object;
    if (kept != nullptr)
    {
        kept->DetachModule(ModuleHandle());
        kept->Release();
    }
    return 0;
}
} // namespace Kro
