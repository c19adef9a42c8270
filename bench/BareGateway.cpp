// Gateway's bare calls: kernel32 alone.
#include "BareCalls.h"
#include "BareCopy.h"

#include <windows.h>

#include <string>

using Bare::Copy;

void BareGatewayCalls(wchar_t* buffer, uint32_t bufferChars)
{
    // The order of the keys is the order of their values in the tag.
    static const wchar_t* const keys[] = {L"Mfg", L"Model", L"Year", L"Quarter",
                                          L"SystemType", L"Channel", L"Language"};
    std::wstring tag;
    for (const wchar_t* key : keys)
    {
        // Holds 33 characters and a NUL; a longer value is cut there.
        wchar_t value[34];
        GetPrivateProfileStringW(L"General", key, L"", value, 34, L"C:\\windows\\system32\\partner.ini");
        if (value[0] == L'\0')
        {
            break;
        }
        tag += value;
    }
    // With the first key empty or missing there is no tag, and the buffer keeps its contents.
    if (!tag.empty())
    {
        Copy(tag.c_str(), buffer, bufferChars);
    }
}
