// The stack canary of the library's own code (-fstack-protector-strong):
// the value every protected function checks on return, and what happens
// when the check fails. Seeded by the loader through the image's load
// configuration; where it was not, set up the way /GS sets up its cookie,
// from cheap process-local values, so that loading the library loads
// nothing more.
#pragma once

#include <cstdint>

namespace Kro
{
// The value the loader looks for before it seeds a cookie (/GS's default).
#if UINTPTR_MAX == UINT64_MAX
constexpr std::uintptr_t kDefaultStackGuard = 0x00002B992DDFA232ULL;
#else
constexpr std::uintptr_t kDefaultStackGuard = 0xBB40E64EU;
#endif

// Gives the canary its per-process value if it still holds the default (a
// loader that seeded it wins). Called first thing when the module is
// loaded, before any protected function of the module runs; it is not
// itself protected.
void InitializeStackGuard() noexcept;
} // namespace Kro
