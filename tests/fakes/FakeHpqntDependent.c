/* Fake brand library that imports fake-dependency.dll: it loads only when
 * the loader finds that dependency. hpqGetBrand stores the dependency's code
 * and succeeds. */
#include "FakeCallLog.h"

__declspec(dllimport) int __cdecl FakeDependencyBrandCode(void);

__declspec(dllexport) int __cdecl hpqGetBrand(int* brandCode)
{
    FakeLogCall("hpqGetBrand(dependent)");
    *brandCode = FakeDependencyBrandCode();
    return 0;
}
