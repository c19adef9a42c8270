// nuvoem-tag's calls into NUVOEM.dll, made as any host makes them:
// LoadLibraryW, GetProcAddress, the factory, the OEM information object,
// each interface held in a Microsoft::WRL::ComPtr.
#pragma once

#include "TagOptions.h"
#include "TagOutput.h"

#include <string>
#include <vector>

namespace NuvoemTag
{
// What a run learnt from the library.
struct Asked
{
    std::string libraryVersion;
    bool versionRead = false;
    Firmware firmware;
    std::vector<Answer> answers;
};

// The file version of the version resource, all four fields; false
// with the Windows error when the file has none.
bool ReadFileVersion(const std::wstring& path, std::string* version, WindowsError* error);

// Loads the library, asks the firmware's maker and then each code of
// options (with --auto the firmware maker's, added to options), and
// releases everything again. False, with *failure, when the library cannot
// be used.
bool AskLibrary(Options& options, Asked* asked, LibraryError* failure);
} // namespace NuvoemTag
