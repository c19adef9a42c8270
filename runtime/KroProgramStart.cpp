// A program's entry point ahead of the C runtime's (mainCRTStartup, which
// calls wmain with -municode): the stack canary gets its value before
// any protected function runs, where the loader did not seed it through the
// load configuration.
#include "KroStackGuard.h"

extern "C" int mainCRTStartup();

extern "C" __attribute__((no_stack_protector)) int KroProgramStart()
{
    Kro::InitializeStackGuard();
    return mainCRTStartup();
}
