/* A library that the dependent fake brand library imports: it is found only
 * where the loader looks for that library's dependencies. */
#include <windows.h>

__declspec(dllexport) int __cdecl FakeDependencyBrandCode(void)
{
    return 3;
}
