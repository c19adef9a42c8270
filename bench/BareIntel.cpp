// Intel's bare calls: the shell folder lookup (shell32) and CharNextW (user32),
// through BareImport.h.
#include "BareCalls.h"
#include "BareCopy.h"
#include "BareImport.h"

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <string>

using Bare::Copy;

void BareIntelCalls(wchar_t* buffer, uint32_t bufferChars)
{
    wchar_t folder[MAX_PATH + 1];
    std::wstring tag;
    // A failed lookup or a file that does not open leaves tag empty, and the buffer is then not
    // touched.
    if (SUCCEEDED(BARE_API(L"shell32.dll", SHGetFolderPathW)(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr,
                                                              SHGFP_TYPE_CURRENT, folder)))
    {
        const std::wstring path = std::wstring(folder) + L"\\intel\\PSIP.INI";
        if (FILE* file = _wfopen(path.c_str(), L"r"))
        {
            wchar_t line[101];
            while (fgetws(line, 101, file) != nullptr)
            {
                // Matches the name anywhere in the piece and with exact case, so a section heading
                // is not needed.
                if (wcsstr(line, L"VendorTag") == nullptr)
                {
                    continue;
                }
                if (const wchar_t* equals = wcschr(line, L'='))
                {
                    // equals points at the '=', and one step forward reaches the value. Values of
                    // later matching lines are added to the same tag.
                    tag += BARE_API(L"user32.dll", CharNextW)(equals);
                    // The emptiness test matters for a line with nothing after the '=', where
                    // removing the newline can leave no text.
                    while (!tag.empty() && tag.back() == L'\n')
                    {
                        tag.pop_back();
                    }
                }
            }
            fclose(file);
        }
    }
    if (!tag.empty())
    {
        Copy(tag.c_str(), buffer, bufferChars);
    }
}
