// The fixtures the benchmark lays itself, at the makers' fixed places as
// this process sees them, and the fake maker libraries it plants beside
// itself. Everything written is removed again.
#pragma once

#include <windows.h>

#include <string>

extern const wchar_t kPartnerIniPath[];
extern const wchar_t kBrandIniPath[];

// A file in the folder of the running program.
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

    // Brand.ini with or without its BrandType key.
    void WriteBrandIni(bool withBrandType);
    void RemoveBrandIni();

    // Copies a fake maker library from the build's fakes folder into the
    // program folder as hpqnt.dll or OEMINFO.dll, and sets the answer the
    // fakes give (FakeCallLog.h reads it at every call).
    void PlantBrandLibrary(const char* answer);
    void PlantOEMInfoLibrary(const char* answer);
    void RemoveMakerLibraries();

private:
    static bool WriteFileBytes(const std::wstring& path, const char* bytes);
    static void Plant(const wchar_t* fake, const wchar_t* libraryName);
    std::wstring PsipIniPath() const;

    bool m_createdSystemSav = false;
};
