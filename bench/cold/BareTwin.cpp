// The bare twin of a one-code host: the same code's bare calls, made
// directly, in a program that imports only what they need. Built once per
// code, with NUVOEM_BARE_CALLS naming its function.
//
// Exit status 0 when a tag was written, 1 when none was.
#include "BareCalls.h"

#include <cwchar>

namespace
{
const uint32_t kTagChars = 256;
}

int wmain()
{
    wchar_t tag[kTagChars] = L"";
    NUVOEM_BARE_CALLS(tag, kTagChars);
    return tag[0] != L'\0' ? 0 : 1;
}
