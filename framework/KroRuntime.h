// What the statically linked C++ runtime holds for the module and gives
// back when the module is unloaded.
#pragma once

namespace Kro
{
// Frees what the runtime allocated for the module once, at load: called
// from the module's entry point when a host unloads it.
void ReleaseRuntime() noexcept;
} // namespace Kro
