/* A maker library's name without its export: planted as hpqnt.dll or
 * OEMINFO.dll, it loads but GetProcAddress finds nothing. */
#include <windows.h>

__declspec(dllexport) int __cdecl FakeUnrelatedExport(void)
{
    return 0;
}
