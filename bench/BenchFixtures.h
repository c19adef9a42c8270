// The fixtures the benchmark lays itself, at the makers' fixed places as
// this process sees them. Everything written is removed again.
#pragma once

#include <windows.h>

#include <string>

extern const wchar_t kPartnerIniPath[];

std::wstring ProgramFolderPath(const wchar_t* fileName);

class CFixtures
{
public:
    CFixtures() = default;
    ~CFixtures();
    CFixtures(const CFixtures&) = delete;
    CFixtures& operator=(const CFixtures&) = delete;

    void WritePartnerIni();
    void RemovePartnerIni();
    void WritePsipIni();
    void RemovePsipIni();

private:
    static bool WriteFileBytes(const std::wstring& path, const char* bytes);
    std::wstring PsipIniPath() const;
};
