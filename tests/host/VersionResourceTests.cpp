// The version resource of NUVOEM.dll, read back as Explorer reads it.
#include "support/NuvoemLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Converts each char to one wchar_t by value, with no code page, so it suits ASCII text only.
std::wstring Widen(const char* text)
{
    return std::wstring(text, text + strlen(text));
}

TEST(VersionResource, NamesTheLibraryAndItsVersion)
{
    const std::wstring path = CNuvoemLibrary::ProgramFolderPath(L"NUVOEM.dll");
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_NE(0u, size);
    std::vector<BYTE> data(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize));
    // All four numbers, the build number among them, as the header has them.
    EXPECT_EQ(static_cast<DWORD>(MAKELONG(NUVOEM_VERSION_MINOR, NUVOEM_VERSION_MAJOR)), fixed->dwFileVersionMS);
    EXPECT_EQ(static_cast<DWORD>(MAKELONG(NUVOEM_VERSION_BUILD, NUVOEM_VERSION_PATCH)), fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
    EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
    EXPECT_EQ(static_cast<DWORD>(VFT_DLL), fixed->dwFileType);

    struct Field
    {
        const wchar_t* name;
        std::wstring expected;
    };
    const Field fields[] = {
        {L"FileVersion", Widen(NUVOEM_VERSION_STRING)},
        {L"ProductVersion", Widen(NUVOEM_VERSION_STRING)},
        {L"ProductName", L"NUVOEM"},
        {L"OriginalFilename", L"NUVOEM.dll"},
        {L"InternalName", L"NUVOEM"},
    };
    for (const Field& field : fields)
    {
        SCOPED_TRACE(::testing::Message() << "field " << std::string(field.name, field.name + wcslen(field.name)));
        const std::wstring query = std::wstring(L"\\StringFileInfo\\040904B0\\") + field.name;
        wchar_t* value = nullptr;
        UINT chars = 0;
        ASSERT_TRUE(VerQueryValueW(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars));
        EXPECT_EQ(field.expected, std::wstring(value));
    }
    wchar_t* description = nullptr;
    UINT chars = 0;
    ASSERT_TRUE(VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\FileDescription",
                               reinterpret_cast<void**>(&description), &chars));
    EXPECT_NE(nullptr, wcsstr(description, L"NUVOEM"));

    // A checked build says so: the special-build flag and a SpecialBuild
    // string naming it; a shipped build has neither.
    const bool checked = NUVOEM_TEST_CHECKED_BUILD != 0;
    EXPECT_EQ(checked ? static_cast<DWORD>(VS_FF_SPECIALBUILD) : 0u, fixed->dwFileFlags & fixed->dwFileFlagsMask);
    wchar_t* special = nullptr;
    const bool hasSpecial = VerQueryValueW(data.data(), L"\\StringFileInfo\\040904B0\\SpecialBuild",
                                           reinterpret_cast<void**>(&special), &chars) && chars > 0;
    EXPECT_EQ(checked, hasSpecial);
    if (checked && hasSpecial)
    {
        EXPECT_NE(nullptr, wcsstr(special, L"checked"));
    }
}
} // namespace
