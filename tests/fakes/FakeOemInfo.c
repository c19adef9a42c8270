/* Fake OEM information library. NUVOEM_FAKE_VENDOR_TAG is "<truth> <hex bytes>":
 * the bytes are written to the start of the buffer (at most size of them) and
 * truth is returned; unset, it returns 0. Logs "GetVendorTag(<size>,<zeroed
 * or dirty>)", whether the buffer was all zero on entry.
 *
 * The export is unsigned char; this fake returns a whole register on purpose,
 * so that a truth of 256 leaves the byte the caller tests at zero. */
#include "FakeCallLog.h"

#include <stdlib.h>

static int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

__declspec(dllexport) unsigned int __cdecl GetVendorTag(char* buffer, int size)
{
    char setting[256];
    char entry[64];
    const char* hex = NULL;
    int zeroed = 1;
    int i = 0;
    int written = 0;
    unsigned int truth = 0;

    for (i = 0; i < size; ++i)
    {
        if (buffer[i] != 0)
        {
            zeroed = 0;
        }
    }
    snprintf(entry, sizeof(entry), "GetVendorTag(%d,%s)", size, zeroed ? "zeroed" : "dirty");
    FakeLogCall(entry);

    FakeOverrun(buffer);
    FakeReadSetting(NUVOEM_FAKE_VENDOR_TAG_VARIABLE, setting, sizeof(setting));
    if (setting[0] == '\0')
    {
        return 0;
    }
    truth = (unsigned int)strtoul(setting, NULL, 0);
    hex = strchr(setting, ' ');
    if (hex != NULL)
    {
        ++hex;
        while (written < size && HexDigit(hex[0]) >= 0 && HexDigit(hex[1]) >= 0)
        {
            buffer[written++] = (char)(HexDigit(hex[0]) * 16 + HexDigit(hex[1]));
            hex += 2;
        }
    }
    return truth;
}
