// Would break on any GCC runtime but release 12, which is why it stops the build on any other.
//
// The runtime pieces stand in for private parts of GCC 12's libstdc++ and
// libgcc; this gate stops a build on any other release until someone has
// checked them against it.
#pragma once

#include <cstddef> // the runtime's configuration, _GLIBCXX_RELEASE among it

// The one runtime release the pieces were checked against.
#define NUVOEM_VALIDATED_RUNTIME_RELEASE 12

#if !defined(_GLIBCXX_RELEASE) || _GLIBCXX_RELEASE != NUVOEM_VALIDATED_RUNTIME_RELEASE
#error "NUVOEM's runtime pieces (runtime/KroRuntime*.cpp, KroFrameTables.cpp) were checked against GCC 12's runtime only. For this one, re-check against its sources: the per-thread exception state (__cxa_eh_globals in libsupc++/unwind-cxx.h, __cxa_get_globals); the win32 lock and once functions and types (libgcc/config/i386/gthr-win32.h and .c); on x86 the frame registration (__register_frame_info, __deregister_frame_info and struct object in libgcc/unwind-dw2-fde.h) and the CreateSemaphoreW call of its inline lock; __gnu_cxx::__freeres and __gnu_cxx::__verbose_terminate_handler. Then set NUVOEM_VALIDATED_RUNTIME_RELEASE in runtime/KroRuntimeVersion.h."
#endif
