/* Fake brand library. NUVOEM_FAKE_BRAND is "<result> <code>" (returns result,
 * stores code), or "<result>" alone (stores nothing); unset, it fails with 1.
 * Logs "hpqGetBrand(<value found behind the pointer>)". */
#include "FakeCallLog.h"

#include <stdlib.h>

__declspec(dllexport) int __cdecl hpqGetBrand(int* brandCode)
{
    char setting[64];
    char entry[64];
    char* rest = NULL;
    long result = 1;

    snprintf(entry, sizeof(entry), "hpqGetBrand(%d)", *brandCode);
    FakeLogCall(entry);

    FakeReadSetting(NUVOEM_FAKE_BRAND_VARIABLE, setting, sizeof(setting));
    FakeOverrun(brandCode);
    if (setting[0] == '\0')
    {
        return 1;
    }
    result = strtol(setting, &rest, 10);
    while (*rest == ' ')
    {
        ++rest;
    }
    if (*rest != '\0')
    {
        /* Through unsigned, so that 4294967295 arrives as 0xFFFFFFFF. */
        *brandCode = (int)(unsigned int)strtoul(rest, NULL, 0);
    }
    return (int)result;
}
