// Module-wide state of the framework: the live-object count and the
// library's own module handle.
#pragma once

#include "nuvoem.h"

#include <cstring>

namespace Kro
{
// Raised by every framework object's constructor, lowered by its destructor.
void ModuleObjectCreated() noexcept;
void ModuleObjectDestroyed() noexcept;
LONG ModuleObjectCount() noexcept;

// Gives back what the module holds only while its objects live. Called on
// the thread whose release brought the live-object count to 0, inside the
// host's own call and so never under the loader lock. The module that
// links the framework defines it; the framework knows nothing of what it
// holds.
void ReleaseModuleHolds() noexcept;

// The base address at which the loader mapped the module that contains
// this code; it is what a host's link receives.
HMODULE ModuleHandle() noexcept;

// The one class the module serves through GetFactory. The framework knows
// nothing of it; the module that links the framework defines this entry.
struct KroServedClass
{
    const GUID* classId;
    // A new factory with reference count 0, or null when memory ran out.
    IKroFactory2* (*createFactory)() noexcept;
};
extern const KroServedClass g_servedClass;

// Identities are equal only when all 16 bytes are.
inline bool IsEqualId(const GUID& a, const GUID& b) noexcept
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}
} // namespace Kro
