#include "KroObjectImpl.h"

#include <cstdint>
#include <new>

namespace
{
constexpr std::uintptr_t kCacheLineBytes = 64;
} // namespace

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

void* AllocateObject(std::size_t size, std::size_t lineStart)
{
    // Room to slide the object by up to a line, and before the object the
    // address of the block, for FreeObject.
    char* const block = static_cast<char*>(::operator new(size + kCacheLineBytes + sizeof(void*)));
    const std::uintptr_t earliest = reinterpret_cast<std::uintptr_t>(block) + sizeof(void*) + lineStart;
    const std::uintptr_t line = (earliest + kCacheLineBytes - 1) & ~(kCacheLineBytes - 1);
    void** const object = reinterpret_cast<void**>(line - lineStart);
    object[-1] = block;
    return object;
}

void FreeObject(void* object) noexcept
{
    if (object != nullptr)
    {
        ::operator delete(static_cast<void**>(object)[-1]);
    }
}
} // namespace Kro
