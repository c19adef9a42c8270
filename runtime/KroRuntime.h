// What the statically linked C++ runtime holds for the module: its unwind
// tables, registered at load, and what it takes at load and gives back when
// the module is unloaded.
#pragma once

namespace Kro
{
// The module's unwind tables with its own unwinder (x86; nothing on x64).
// Called from the module's entry point at load, before any of its code
// can throw.
void RegisterFrameTables() noexcept;
void DeregisterFrameTables() noexcept;

// Closes every semaphore the runtime made through CreateSemaphoreW (x86)
// and not closed yet, each once however often it is called.
void CloseRuntimeSemaphores() noexcept;

// Gives back what the runtime took at load: called from the module's entry
// point when a host unloads it, never at process exit, when another thread
// that the system ended may have held the runtime's locks.
void ReleaseRuntime() noexcept;
} // namespace Kro
