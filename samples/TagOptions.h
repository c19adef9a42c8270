// nuvoem-tag's command line: what a run asks for, and its exit statuses.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace NuvoemTag
{
const int kExitOk = 0;
const int kExitFailed = 1;
const int kExitUsage = 2;
const int kExitNoLibrary = 3;

struct Options
{
    bool json = false;
    bool autoCode = false;
    bool version = false;
    bool explain = false;
    std::wstring dllPath;
    std::vector<std::wstring> codes;
    bool codesGiven = false;
};

// Returns -1 when the options are usable, or the exit status to end with.
int ParseOptions(int argc, wchar_t** argv, Options* options);
} // namespace NuvoemTag
