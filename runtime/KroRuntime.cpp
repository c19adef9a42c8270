// Would break if the runtime dropped __gnu_cxx::__freeres or __gnu_cxx::__verbose_terminate_handler.
//
// The parts of the GCC runtime that a DLL linked with it statically must
// give back when it is unloaded. As shipped, the runtime takes, per load, a
// TLS slot and per-thread blocks for the exception state (emulated TLS), a
// semaphore for every lock it initialises, and a 19 KB (x86) / 73 KB (x64)
// emergency pool for exceptions; none of them is returned at unload, so a
// host that loads and unloads the library runs out of TLS slots after about
// a thousand cycles. Each piece takes the place of the runtime's own (the
// linker takes a definition from the program before it looks into the
// runtime's archives):
// - KroRuntimeExceptionState.cpp: the exception state in the module's PE TLS;
// - KroRuntimeLocks.cpp: the runtime's locks as SRW locks;
// - KroRuntimeSemaphores.cpp (x86): the semaphore of the unwinder's own lock;
// - KroFrameTables.cpp (x86): the module's unwind tables, registered with
//   its own unwinder;
// and this file frees the emergency pool and puts them in order at unload.
#include "KroRuntime.h"
#include "KroRuntimeVersion.h"

#include <cstdlib>

// What runs when an exception finds no handler, which no path of the
// library lets happen: the process ends at once, as std::abort ends it. The
// runtime's own default handler first prints the exception's name, through
// a demangler and a printf of its own, 60 KB of the DLL; this definition
// takes its place as the default.
namespace __gnu_cxx
{
[[noreturn]] void __verbose_terminate_handler()
{
    std::abort();
}

// Frees the runtime's emergency exception pool (declared by the runtime
// itself for leak checkers).
void __freeres() noexcept;
} // namespace __gnu_cxx

#if !defined(__i386__)
namespace Kro
{
// x64's unwinder makes no semaphore.
void CloseRuntimeSemaphores() noexcept {}
} // namespace Kro
#endif

namespace Kro
{
void ReleaseRuntime() noexcept
{
    __gnu_cxx::__freeres();
    // The loader lock is held and no call of the module runs any more: the
    // unwinder's lock is free while the tables are deregistered, and only
    // then is its semaphore closed.
    DeregisterFrameTables();
    CloseRuntimeSemaphores();
}
} // namespace Kro
