// The stack canary of the library's own code (-fstack-protector-strong):
// the value every protected function checks on return, and what happens
// when the check fails. Set up the way /GS sets up its cookie, from cheap
// process-local values, so that loading the library loads nothing more.
#pragma once

namespace Kro
{
// Gives the canary its per-process value. Called first thing when the
// module is loaded, before any protected function of the module runs; it
// is not itself protected.
void InitializeStackGuard() noexcept;
} // namespace Kro
