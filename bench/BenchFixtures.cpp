#include "BenchFixtures.h"

#include <shlobj.h>

#include <cstring>

const wchar_t kPartnerIniPath[] = L"C:\\windows\\system32\\partner.ini";

namespace
{
const char kPartnerIni[] =
    "[General]\r\nMfg=GTW\r\nModel=GX100\r\nYear=2026\r\nQuarter=Q4\r\n"
    "SystemType=DT\r\nChannel=RTL\r\nLanguage=EN\r\n";
const char kPsipIni[] = "[PSIP]\r\nVersion=3\r\nVendorTag=INTEL-DEMO-\r\nVendorTag=0042\r\n";
} // namespace

std::wstring ProgramFolderPath(const wchar_t* fileName)
{
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + fileName;
}

CFixtures::~CFixtures()
{
    RemovePartnerIni();
    RemovePsipIni();
}

bool CFixtures::WriteFileBytes(const std::wstring& path, const char* bytes)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        return false;
    }
    DWORD written = 0;
    const BOOL ok = WriteFile(file, bytes, static_cast<DWORD>(std::strlen(bytes)), &written, nullptr);
    CloseHandle(file);
    return ok != FALSE;
}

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
    CreateDirectoryW(folder.c_str(), nullptr);
    WriteFileBytes(folder + L"\\PSIP.INI", kPsipIni);
}

void CFixtures::RemovePsipIni()
{
    DeleteFileW((PsipIniPath() + L"\\PSIP.INI").c_str());
}
