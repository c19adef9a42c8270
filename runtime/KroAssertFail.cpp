// Would break if libstdc++'s assertion handler (std::__glibcxx_assert_fail
// in bits/c++config.h) changed its signature: the header's declaration
// checks this definition.
//
// The checked configuration's standard-library assertions in a shipped
// image: the debugger hears the failed condition, then the process ends at
// once, as with the configuration's undefined-behaviour traps. libstdc++'s
// own handler prints through its demangler, which brings an import of
// sprintf, a banned string function, into the image.
#include "KroRuntimeVersion.h"

#include <windows.h>

namespace std
{
void __glibcxx_assert_fail(const char*, int, const char*, const char* condition) noexcept
{
    OutputDebugStringA(condition);
    __builtin_trap();
}
} // namespace std
