// Compiled with stack canaries (see tests/CMakeLists.txt), as the library's
// own code is: writes count ints into an array of eight.
#include <cstddef>

int OverrunLocalArray(int count)
{
    volatile int values[8];
    for (int i = 0; i < count; ++i)
    {
        values[i] = i;
    }
    return values[0];
}
