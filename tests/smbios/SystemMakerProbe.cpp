// Prints what GetSystemMaker of the NUVOEM.dll beside this program answers,
// as one line "RESULT|VENDOR-CODE|MANUFACTURER" (UTF-8), for
// check-system-maker.sh. Exit status 0 when it could ask, 1 otherwise.
#include "support/NuvoemLibrary.h"

#include <cstdio>
#include <string>

namespace
{
std::string ToUtf8(const wchar_t* text)
{
    // A UTF-16 unit takes at most three bytes in UTF-8, so four for each leaves room. The length
    // -1 converts the terminator too, which ends the string built below.
    char utf8[4 * NUVOEM_MIN_MANUFACTURER_CHARS];
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8, sizeof(utf8), nullptr, nullptr);
    return bytes > 0 ? std::string(utf8) : std::string();
}
} // namespace

int main()
{
    CNuvoemLibrary library;
    if (!library.IsLoaded())
    {
        std::printf("cannot load NUVOEM.dll\n");
        return 1;
    }
    INUVOEMInfoAll* info = library.CreateInfoAll();
    INUVOEMSystemMaker* maker = nullptr;
    if (info == nullptr
        || KRO_FAILED(info->QueryInterface(&IID_INUVOEMSystemMaker, reinterpret_cast<void**>(&maker))))
    {
        std::printf("no system maker object\n");
        return 1;
    }
    // The maker holds a reference of its own, so it outlives this release.
    info->Release();
    wchar_t code[NUVOEM_VENDOR_CODE_CHARS] = L"";
    wchar_t manufacturer[NUVOEM_MIN_MANUFACTURER_CHARS] = L"";
    // A failing result is still an answer: it is printed, and does not decide the exit status.
    const HRESULT hr = maker->GetSystemMaker(code, NUVOEM_VENDOR_CODE_CHARS, manufacturer,
                                             NUVOEM_MIN_MANUFACTURER_CHARS);
    maker->Release();
    std::printf("0x%08lX|%s|%s\n", static_cast<unsigned long>(hr), ToUtf8(code).c_str(),
                ToUtf8(manufacturer).c_str());
    // Both objects are released by now, so a count other than 0 means one was left over.
    return library.GetObjectCount() == 0 ? 0 : 1;
}
