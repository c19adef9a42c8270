/*
 * Lays down and takes away the INI files and fake libraries that the vendor paths read. Each write
 * replaces what an earlier one left, and the destructor runs every removal, so removing something
 * that was never written must stay harmless. Failures to open or copy a file go to standard error
 * and do not stop the caller. The one piece of state is whether the System.SAV folder was created
 * here, which decides whether it may be removed.
 */
#include "BenchFixtures.h"

#include "fakes/FakeSettings.h"
#include "support/NuvoemLibrary.h"

#include <shlobj.h>

#include <cstdio>
#include <cstring>

// The extern declarations in the header give these constants external linkage; without that
// include they would be private to this file.
const wchar_t kPartnerIniPath[] = L"C:\\windows\\system32\\partner.ini";
const wchar_t kBrandIniPath[] = L"C:\\System.SAV\\Brand.ini";

namespace
{
// Read key by key and joined, these values give GTWGX1002026Q4DTRTLEN.
const char kPartnerIni[] =
    "[General]\r\nMfg=GTW\r\nModel=GX100\r\nYear=2026\r\nQuarter=Q4\r\n"
    "SystemType=DT\r\nChannel=RTL\r\nLanguage=EN\r\n";
// Two VendorTag lines, so that a reader has to join them: INTEL-DEMO-0042.
const char kPsipIni[] = "[PSIP]\r\nVersion=3\r\nVendorTag=INTEL-DEMO-\r\nVendorTag=0042\r\n";
const char kBrandIniWithBrandType[] =
    "[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\nBrandType=4\r\n";
const char kBrandIniWithoutBrandType[] =
    "[General]\r\nTargetMarket=1\r\nPlatformType=2\r\nDeliveryType=3\r\n";
const wchar_t kSystemSavFolder[] = L"C:\\System.SAV";

// The fakes as tests/CMakeLists.txt builds them, and the names the HP
// reader loads them by.
const wchar_t kFakeBrandLibrary[] = NUVOEM_FAKE_BRAND_LIBRARY;
const wchar_t kFakeOEMInfoLibrary[] = NUVOEM_FAKE_OEMINFO_LIBRARY;
// A fake is copied under one of these names, whatever its build name, because the readers ask for
// them.
const wchar_t kBrandLibrary[] = L"hpqnt.dll";
const wchar_t kOEMInfoLibrary[] = L"OEMINFO.dll";
const char kBrandAnswerVariable[] = NUVOEM_FAKE_BRAND_VARIABLE;
const char kVendorTagAnswerVariable[] = NUVOEM_FAKE_VENDOR_TAG_VARIABLE;
const char kCallsVariable[] = NUVOEM_FAKE_CALLS_VARIABLE;
} // namespace

CFixtures::~CFixtures()
{
    RemovePartnerIni();
    RemovePsipIni();
    RemoveBrandIni();
    RemoveMakerLibraries();
}

bool CFixtures::WriteFileBytes(const std::wstring& path, const char* bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        std::fprintf(stderr, "nuvoem_bench: cannot write %ls, error %lu\n", path.c_str(), GetLastError());
        return false;
    }
    DWORD written = 0;
    // The length comes from strlen, so the content ends at its first NUL and the NUL itself is not
    // written.
    const BOOL ok = WriteFile(file, bytes, static_cast<DWORD>(std::strlen(bytes)), &written, nullptr);
    CloseHandle(file);
    return ok != FALSE;
}

// Returns the folder, not the file; callers append the file name. Empty if the lookup fails.
std::wstring CFixtures::PsipIniPath() const
{
    wchar_t folder[MAX_PATH + 1];
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, folder)))
    {
        return std::wstring();
    }
    return std::wstring(folder) + L"\\intel";
}

void CFixtures::WritePartnerIni()
{
    WriteFileBytes(kPartnerIniPath, kPartnerIni);
}

void CFixtures::RemovePartnerIni()
{
    DeleteFileW(kPartnerIniPath);
}

void CFixtures::WritePsipIni()
{
    const std::wstring folder = PsipIniPath();
    // Fails harmlessly when the folder already exists, and the write goes ahead.
    CreateDirectoryW(folder.c_str(), nullptr);
    WriteFileBytes(folder + L"\\PSIP.INI", kPsipIni);
}

void CFixtures::RemovePsipIni()
{
    const std::wstring folder = PsipIniPath();
    DeleteFileW((folder + L"\\PSIP.INI").c_str());
    RemoveDirectoryW(folder.c_str());  // only when empty, as the bench left it
}

void CFixtures::WriteBrandIni(bool withBrandType)
{
    // Succeeds only if the folder was not there. Writing a second time finds it present and leaves
    // the flag set by the first.
    if (CreateDirectoryW(kSystemSavFolder, nullptr))
    {
        m_createdSystemSav = true;
    }
    WriteFileBytes(kBrandIniPath, withBrandType ? kBrandIniWithBrandType : kBrandIniWithoutBrandType);
}

void CFixtures::RemoveBrandIni()
{
    DeleteFileW(kBrandIniPath);
    // A folder that existed beforehand is kept. If removal fails because something else is inside,
    // the flag stays set and a later call tries again.
    if (m_createdSystemSav && RemoveDirectoryW(kSystemSavFolder))
    {
        m_createdSystemSav = false;
    }
}

void CFixtures::Plant(const wchar_t* fake, const wchar_t* libraryName)
{
    const std::wstring from = CNuvoemLibrary::ProgramFolderPath(L"..\\fakes\\") + fake;
    // FALSE allows overwriting, so a fake can be planted again without removing it first.
    if (!CopyFileW(from.c_str(), CNuvoemLibrary::ProgramFolderPath(libraryName).c_str(), FALSE))
    {
        std::fprintf(stderr, "nuvoem_bench: cannot plant %ls, error %lu\n", from.c_str(), GetLastError());
    }
}

void CFixtures::PlantBrandLibrary(const char* answer)
{
    Plant(kFakeBrandLibrary, kBrandLibrary);
    SetEnvironmentVariableA(kBrandAnswerVariable, answer);
}

void CFixtures::PlantOEMInfoLibrary(const char* answer)
{
    Plant(kFakeOEMInfoLibrary, kOEMInfoLibrary);
    SetEnvironmentVariableA(kVendorTagAnswerVariable, answer);
}

void CFixtures::RemoveMakerLibraries()
{
    // Windows refuses to delete a library while it is loaded, so the readers must have freed it by
    // now.
    DeleteFileW(CNuvoemLibrary::ProgramFolderPath(kBrandLibrary).c_str());
    DeleteFileW(CNuvoemLibrary::ProgramFolderPath(kOEMInfoLibrary).c_str());
    // A null value deletes the variable, so no answer carries over to a later run.
    SetEnvironmentVariableA(kBrandAnswerVariable, nullptr);
    SetEnvironmentVariableA(kVendorTagAnswerVariable, nullptr);
    SetEnvironmentVariableA(kCallsVariable, nullptr);
}
