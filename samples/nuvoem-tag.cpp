// nuvoem-tag: the sample host. Loads NUVOEM.dll exactly as any host does
// (LoadLibraryW, GetProcAddress, factory, object), says which maker the
// firmware names, asks the library for the vendor tag of each maker and
// prints the code, the maker, the result and the tag.
//
// Exit status: with no code, 0 when at least one maker's tag was found and
// 1 when none was; with codes (or --auto), 0 when every asked code
// succeeded and 1 otherwise; 2 for bad usage; 3 when the library cannot be
// loaded, lacks its exports or gives no OEM information object.
#include "nuvoem.h"

#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int kExitOk = 0;
const int kExitFailed = 1;
const int kExitUsage = 2;
const int kExitNoLibrary = 3;

const char kToolVersion[] = NUVOEM_TAG_VERSION;

struct Maker
{
    const wchar_t* code;
    const char* name;
};

// The vendor codes NUVOEM.dll knows, in the order it knows them.
const Maker kMakers[] = {
    {L"001", "Dell"},
    {L"002", "HP"},
    {L"016", "Gateway"},
    {L"006", "Intel"},
};

struct ResultName
{
    HRESULT hr;
    const char* name;
};

// The results the library and its readers pass up, by name.
const ResultName kResultNames[] = {
    {S_OK, "S_OK"},
    {S_FALSE, "S_FALSE"},
    {E_FAIL, "E_FAIL"},
    {E_POINTER, "E_POINTER"},
    {E_UNEXPECTED, "E_UNEXPECTED"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_ACCESSDENIED, "E_ACCESSDENIED"},
    {NUVOEM_S_UNKNOWN_MAKER, "NUVOEM_S_UNKNOWN_MAKER"},
    {NUVOEM_E_NO_MAKER, "NUVOEM_E_NO_MAKER"},
    {NUVOEM_E_BAD_SMBIOS, "NUVOEM_E_BAD_SMBIOS"},
    {KRO_E_NOINTERFACE, "KRO_E_NOINTERFACE"},
    {KRO_E_OUTOFMEMORY, "KRO_E_OUTOFMEMORY"},
    {KRO_E_INVALIDARG, "KRO_E_INVALIDARG"},
    {HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), "HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)"},
    {HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE), "HRESULT_FROM_WIN32(ERROR_INVALID_HANDLE)"},
    {HRESULT_FROM_WIN32(ERROR_CALL_NOT_IMPLEMENTED), "HRESULT_FROM_WIN32(ERROR_CALL_NOT_IMPLEMENTED)"},
    {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), "HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)"},
    {HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE), "HRESULT_FROM_WIN32(RPC_S_SERVER_UNAVAILABLE)"},
    {RPC_E_CHANGED_MODE, "RPC_E_CHANGED_MODE"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
    {CO_E_NOTINITIALIZED, "CO_E_NOTINITIALIZED"},
    {static_cast<HRESULT>(0x80041001), "WBEM_E_FAILED"},
    {static_cast<HRESULT>(0x80041002), "WBEM_E_NOT_FOUND"},
    {static_cast<HRESULT>(0x80041003), "WBEM_E_ACCESS_DENIED"},
    {static_cast<HRESULT>(0x8004100E), "WBEM_E_INVALID_NAMESPACE"},
    {static_cast<HRESULT>(0x80041010), "WBEM_E_INVALID_CLASS"},
    {static_cast<HRESULT>(0x80041017), "WBEM_E_INVALID_QUERY"},
};

// Gateway and Intel leave the buffer as it was when the maker's source
// holds no tag, so each call starts from an empty string.
const uint32_t kTagChars = 256;
const uint32_t kManufacturerChars = 256;

const char kUsage[] =
    "usage: nuvoem-tag [--json] [--dll PATH] [--auto | CODE ...]\n"
    "       nuvoem-tag --version [--json] [--dll PATH]\n"
    "\n"
    "Says which maker built this computer, as the firmware's SMBIOS table\n"
    "names it, then asks NUVOEM.dll for the vendor tag of each vendor CODE\n"
    "(three digits), of the firmware's maker only (--auto), or of every\n"
    "maker it knows when neither is given:\n"
    "  001 Dell, 002 HP, 016 Gateway, 006 Intel.\n"
    "\n"
    "  --auto      ask only the code of the maker the firmware names\n"
    "  --json      print one JSON document instead of text, on every path\n"
    "              (an \"error\" member when the library cannot be used)\n"
    "  --dll PATH  load this copy of NUVOEM.dll instead of the one beside\n"
    "              nuvoem-tag.exe\n"
    "  --version   print the versions of nuvoem-tag and of NUVOEM.dll\n"
    "  --help      print this text\n"
    "\n"
    "The tag buffer holds 256 characters and starts empty: a maker whose\n"
    "source has no tag may succeed and leave it empty.\n"
    "\n"
    "Exit status:\n"
    "  0  no CODE: at least one maker's tag was found (a success with a\n"
    "     tag that is not empty); CODEs or --auto: every asked code\n"
    "     succeeded; --version: both versions were read\n"
    "  1  no CODE: no tag was found; CODEs or --auto: an asked code failed,\n"
    "     or --auto found no maker the library has a code for\n"
    "  2  bad usage\n"
    "  3  NUVOEM.dll cannot be loaded, lacks its exports, gives no OEM\n"
    "     information object, or (--version) has no version to read\n";

std::string ToUtf8(const std::wstring& text)
{
    if (text.empty())
    {
        return std::string();
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    if (size > 0)
    {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], size,
                            nullptr, nullptr);
    }
    return utf8;
}

std::string JsonString(const std::string& utf8)
{
    std::string out = "\"";
    for (unsigned char c : utf8)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                out += escaped;
            }
            else
            {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string JsonStringOrNull(const char* text)
{
    return text != nullptr ? JsonString(text) : "null";
}

std::string TrimRight(std::string text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'
                             || text.back() == '\n'))
    {
        text.pop_back();
    }
    return text;
}

const char* ResultNameOf(HRESULT hr)
{
    for (const ResultName& known : kResultNames)
    {
        if (known.hr == hr)
        {
            return known.name;
        }
    }
    return nullptr;
}

const char* MakerOf(const std::wstring& code)
{
    for (const Maker& maker : kMakers)
    {
        if (code == maker.code)
        {
            return maker.name;
        }
    }
    return "unknown";
}

std::string Hex(long value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08lX", static_cast<unsigned long>(value));
    return text;
}

// Frees what FormatMessageW allocated.
struct CLocalFreeDeleter
{
    void operator()(wchar_t* text) const noexcept { LocalFree(text); }
};

// The system's text for a Windows error or HRESULT; empty when it has none.
std::string SystemMessage(DWORD code)
{
    wchar_t* text = nullptr;
    const DWORD chars = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                           | FORMAT_MESSAGE_IGNORE_INSERTS,
                                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    const std::unique_ptr<wchar_t, CLocalFreeDeleter> owner(text);
    if (chars == 0 || text == nullptr)
    {
        return std::string();
    }
    return TrimRight(ToUtf8(std::wstring(text, chars)));
}

// A Windows error number with its text beside it.
struct WindowsError
{
    DWORD code = ERROR_SUCCESS;
    std::string text;

    static WindowsError Last()
    {
        WindowsError error;
        error.code = GetLastError();
        error.text = SystemMessage(error.code);
        return error;
    }

    std::string Describe() const
    {
        std::string described = "Windows error " + std::to_string(code);
        return text.empty() ? described : described + ": " + text;
    }
};

struct Options
{
    bool json = false;
    bool autoCode = false;
    bool version = false;
    std::wstring dllPath;
    std::vector<std::wstring> codes;
    bool codesGiven = false;
};

struct Answer
{
    std::wstring code;
    HRESULT hr;
    std::wstring tag;
};

// What GetSystemMaker said, or why it was not asked.
struct Firmware
{
    HRESULT hr = E_FAIL;
    std::wstring vendorCode;
    std::wstring manufacturer;
    bool asked = false;
};

// Why the library could not be used: the message, and the Windows error
// or framework result behind it.
struct LibraryError
{
    std::string message;
    WindowsError windows;
    bool hasWindowsError = false;
    KRORESULT result = 0;
    bool hasResult = false;
};

// Owns the loaded library.
class CLibrary
{
public:
    explicit CLibrary(HMODULE module) : m_module(module) {}
    ~CLibrary()
    {
        if (m_module != nullptr)
        {
            FreeLibrary(m_module);
        }
    }
    CLibrary(const CLibrary&) = delete;
    CLibrary& operator=(const CLibrary&) = delete;
    HMODULE Get() const { return m_module; }

private:
    HMODULE m_module;
};

// Owns one reference on a framework object.
template <class T>
class CReference
{
public:
    ~CReference()
    {
        if (m_object != nullptr)
        {
            m_object->Release();
        }
    }
    void** Put() { return reinterpret_cast<void**>(&m_object); }
    T* operator->() const { return m_object; }

private:
    T* m_object = nullptr;
};

std::wstring DefaultDllPath()
{
    // Beside this program, never through the search path.
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + L"NUVOEM.dll";
}

// The file version of the version resource, all four fields; false
// with the Windows error when the file has none.
bool ReadFileVersion(const std::wstring& path, std::string* version, WindowsError* error)
{
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    std::vector<BYTE> data(size);
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, data.data())
        || !VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixedSize)
        || fixed == nullptr || fixedSize < sizeof(VS_FIXEDFILEINFO))
    {
        *error = WindowsError::Last();
        return false;
    }
    *version = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionMS))
             + "." + std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." + std::to_string(LOWORD(fixed->dwFileVersionLS));
    return true;
}

void PrintError(const std::string& message)
{
    std::fprintf(stderr, "nuvoem-tag: %s\n", message.c_str());
}

// A usage error: the message on standard error, and with --json the one
// document on standard output too.
int UsageError(const Options& options, const std::string& message)
{
    PrintError(message);
    if (options.json)
    {
        std::printf("{\"error\": {\"message\": %s}}\n", JsonString(message).c_str());
    }
    return kExitUsage;
}

// Returns -1 when the options are usable, or the exit status to end with.
int ParseOptions(int argc, wchar_t** argv, Options* options)
{
    // --json decides the form of every message, so it counts wherever it is.
    for (int i = 1; i < argc; ++i)
    {
        options->json = options->json || std::wcscmp(argv[i], L"--json") == 0;
    }
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring arg = argv[i];
        if (arg == L"--help" || arg == L"-h" || arg == L"/?")
        {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        if (arg == L"--json")
        {
        }
        else if (arg == L"--auto")
        {
            options->autoCode = true;
        }
        else if (arg == L"--version")
        {
            options->version = true;
        }
        else if (arg == L"--dll")
        {
            if (i + 1 >= argc)
            {
                return UsageError(*options, "--dll needs a PATH");
            }
            options->dllPath = argv[++i];
        }
        else if (arg.size() > 1 && arg[0] == L'-')
        {
            return UsageError(*options, "unknown option '" + ToUtf8(arg) + "' (see --help)");
        }
        else
        {
            options->codes.push_back(arg);
            options->codesGiven = true;
        }
    }
    if (options->autoCode && options->codesGiven)
    {
        return UsageError(*options, "--auto asks the firmware's maker: give it no CODE");
    }
    if (options->version && (options->autoCode || options->codesGiven))
    {
        return UsageError(*options, "--version takes no CODE and no --auto");
    }
    if (!options->autoCode && !options->codesGiven)
    {
        for (const Maker& maker : kMakers)
        {
            options->codes.push_back(maker.code);
        }
    }
    if (options->dllPath.empty())
    {
        options->dllPath = DefaultDllPath();
    }
    return -1;
}

std::string LibraryErrorJson(const LibraryError& error)
{
    std::string json = "{\"message\": " + JsonString(error.message);
    if (error.hasWindowsError)
    {
        json += ", \"windows_error\": " + std::to_string(error.windows.code) + ", \"windows_message\": "
              + JsonString(error.windows.text);
    }
    if (error.hasResult)
    {
        json += ", \"result\": " + JsonString(Hex(error.result)) + ", \"name\": "
              + JsonStringOrNull(ResultNameOf(error.result));
    }
    return json + "}";
}

int Version(const Options& options)
{
    std::string libraryVersion;
    WindowsError error;
    const bool read = ReadFileVersion(options.dllPath, &libraryVersion, &error);
    const std::string path = ToUtf8(options.dllPath);
    LibraryError failure;
    failure.message = "cannot read the version of " + path + " (" + error.Describe() + ")";
    failure.windows = error;
    failure.hasWindowsError = true;
    if (options.json)
    {
        std::printf("{\"library\": %s, \"library_version\": %s, \"tool_version\": %s%s}\n",
                    JsonString(path).c_str(), read ? JsonString(libraryVersion).c_str() : "null",
                    JsonString(kToolVersion).c_str(),
                    read ? "" : (", \"error\": " + LibraryErrorJson(failure)).c_str());
    }
    else
    {
        std::printf("nuvoem-tag %s\n", kToolVersion);
        if (read)
        {
            std::printf("NUVOEM.dll %s (%s)\n", libraryVersion.c_str(), path.c_str());
        }
    }
    if (!read)
    {
        PrintError(failure.message);
        return kExitNoLibrary;
    }
    return kExitOk;
}

Firmware AskFirmware(INUVOEMInfoAll* info)
{
    Firmware firmware;
    CReference<INUVOEMSystemMaker> maker;
    const KRORESULT queried = info->QueryInterface(&IID_INUVOEMSystemMaker, maker.Put());
    if (KRO_FAILED(queried))
    {
        // An older NUVOEM.dll, which does not know the interface.
        firmware.hr = queried;
        return firmware;
    }
    firmware.asked = true;
    wchar_t code[NUVOEM_VENDOR_CODE_CHARS] = L"";
    std::vector<wchar_t> manufacturer(kManufacturerChars, L'\0');
    firmware.hr = maker->GetSystemMaker(code, NUVOEM_VENDOR_CODE_CHARS, manufacturer.data(),
                                        kManufacturerChars);
    if (SUCCEEDED(firmware.hr))
    {
        firmware.vendorCode = code;
        firmware.manufacturer = manufacturer.data();
    }
    return firmware;
}

std::string ResultWithName(HRESULT hr)
{
    const char* name = ResultNameOf(hr);
    return name != nullptr ? Hex(hr) + " " + name : Hex(hr);
}

std::string FirmwareLine(const Firmware& firmware)
{
    const std::string manufacturer = "\"" + ToUtf8(firmware.manufacturer) + "\"";
    if (!firmware.asked)
    {
        return "firmware maker not asked: this NUVOEM.dll has no INUVOEMSystemMaker ("
             + ResultWithName(firmware.hr) + ")";
    }
    if (firmware.hr == S_OK)
    {
        return "firmware names " + manufacturer + ": vendor code " + ToUtf8(firmware.vendorCode) + " ("
             + MakerOf(firmware.vendorCode) + ")";
    }
    if (SUCCEEDED(firmware.hr))
    {
        return "firmware names " + manufacturer + ": no vendor code for this maker ("
             + ResultWithName(firmware.hr) + ")";
    }
    if (firmware.hr == NUVOEM_E_NO_MAKER)
    {
        return "firmware names no maker: " + ResultWithName(firmware.hr)
             + " (no SMBIOS table, or it names no manufacturer)";
    }
    const std::string text = SystemMessage(static_cast<DWORD>(firmware.hr));
    return "firmware names no maker: " + ResultWithName(firmware.hr) + (text.empty() ? "" : " (" + text + ")");
}

std::string FirmwareJson(const Firmware& firmware)
{
    const bool named = firmware.asked && SUCCEEDED(firmware.hr);
    const bool coded = named && firmware.hr == S_OK;
    return "{\"result\": " + JsonString(Hex(firmware.hr)) + ", \"name\": "
         + JsonStringOrNull(ResultNameOf(firmware.hr)) + ", \"succeeded\": "
         + (named ? "true" : "false") + ", \"vendor_code\": "
         + (coded ? JsonString(ToUtf8(firmware.vendorCode)) : "null") + ", \"maker\": "
         + (coded ? JsonString(MakerOf(firmware.vendorCode)) : "null") + ", \"manufacturer\": "
         + (named ? JsonString(ToUtf8(firmware.manufacturer)) : "null") + "}";
}

void PrintTable(const Firmware& firmware, const std::vector<Answer>& answers)
{
    std::printf("%s\n", FirmwareLine(firmware).c_str());
    for (const Answer& answer : answers)
    {
        const char* name = ResultNameOf(answer.hr);
        char line[128];
        std::snprintf(line, sizeof(line), "%-4s %-8s %s %-22s ", ToUtf8(answer.code).c_str(),
                      MakerOf(answer.code), Hex(answer.hr).c_str(), name != nullptr ? name : "");
        // The padding goes where no tag follows; a tag is printed as it is.
        const std::string tag = ToUtf8(answer.tag);
        std::printf("%s\n", tag.empty() ? TrimRight(line).c_str() : (line + tag).c_str());
    }
}

void PrintJson(const std::wstring& dllPath, const char* libraryVersion, const Firmware* firmware,
               const std::vector<Answer>& answers, const LibraryError* error)
{
    std::printf("{\"library\": %s, \"library_version\": %s, \"tool_version\": %s, \"firmware\": %s",
                JsonString(ToUtf8(dllPath)).c_str(), JsonStringOrNull(libraryVersion).c_str(),
                JsonString(kToolVersion).c_str(), firmware != nullptr ? FirmwareJson(*firmware).c_str() : "null");
    if (error != nullptr)
    {
        std::printf(", \"error\": %s", LibraryErrorJson(*error).c_str());
    }
    std::printf(", \"results\": [");
    const char* separator = "";
    for (const Answer& answer : answers)
    {
        const char* name = ResultNameOf(answer.hr);
        std::printf("%s\n  {\"code\": %s, \"maker\": %s, \"result\": %s, \"name\": %s, "
                    "\"succeeded\": %s, \"tag\": %s}",
                    separator, JsonString(ToUtf8(answer.code)).c_str(),
                    JsonString(MakerOf(answer.code)).c_str(), JsonString(Hex(answer.hr)).c_str(),
                    JsonStringOrNull(name).c_str(), SUCCEEDED(answer.hr) ? "true" : "false",
                    JsonString(ToUtf8(answer.tag)).c_str());
        separator = ",";
    }
    std::printf("%s]}\n", answers.empty() ? "" : "\n");
}

// The library could not be used: exit status 3, and with --json still
// one document.
int LibraryFailed(const Options& options, const LibraryError& error)
{
    PrintError(error.message);
    if (options.json)
    {
        PrintJson(options.dllPath, nullptr, nullptr, {}, &error);
    }
    return kExitNoLibrary;
}

int ExitStatus(const Options& options, const std::vector<Answer>& answers)
{
    if (answers.empty())
    {
        return kExitFailed;
    }
    if (options.autoCode || options.codesGiven)
    {
        for (const Answer& answer : answers)
        {
            if (FAILED(answer.hr))
            {
                return kExitFailed;
            }
        }
        return kExitOk;
    }
    for (const Answer& answer : answers)
    {
        if (SUCCEEDED(answer.hr) && !answer.tag.empty())
        {
            return kExitOk;
        }
    }
    return kExitFailed;
}
} // namespace

int wmain(int argc, wchar_t** argv)
{
    Options options;
    const int parsed = ParseOptions(argc, argv, &options);
    if (parsed >= 0)
    {
        return parsed;
    }
    if (options.version)
    {
        return Version(options);
    }

    const std::string path = ToUtf8(options.dllPath);
    CLibrary library(LoadLibraryW(options.dllPath.c_str()));
    if (library.Get() == nullptr)
    {
        LibraryError error;
        error.windows = WindowsError::Last();
        error.hasWindowsError = true;
        error.message = "cannot load " + path + " (" + error.windows.Describe() + ")";
        return LibraryFailed(options, error);
    }
    const auto getFactory = reinterpret_cast<PFN_NUVOEM_GET_FACTORY>(
        reinterpret_cast<void*>(GetProcAddress(library.Get(), NUVOEM_GET_FACTORY_NAME)));
    const auto getObjectCount = reinterpret_cast<PFN_NUVOEM_GET_OBJECT_COUNT>(
        reinterpret_cast<void*>(GetProcAddress(library.Get(), NUVOEM_GET_OBJECT_COUNT_NAME)));
    if (getFactory == nullptr || getObjectCount == nullptr)
    {
        LibraryError error;
        error.windows = WindowsError::Last();
        error.hasWindowsError = true;
        error.message = path + " lacks the exports GetFactory and GetObjectCount ("
                      + error.windows.Describe() + ")";
        return LibraryFailed(options, error);
    }

    std::string libraryVersion;
    WindowsError versionError;
    const bool versionRead = ReadFileVersion(options.dllPath, &libraryVersion, &versionError);

    Firmware firmware;
    std::vector<Answer> answers;
    {
        CReference<INUVOEMInfoAll> info;
        KRORESULT created;
        {
            CReference<IKroFactory2> factory;
            created = getFactory(&CLSID_NUVOEMInfoAll, factory.Put());
            if (KRO_SUCCEEDED(created))
            {
                created = factory->CreateInstance(&IID_INUVOEMInfoAll, info.Put());
            }
        }
        if (KRO_FAILED(created))
        {
            LibraryError error;
            error.result = created;
            error.hasResult = true;
            error.message = "cannot create the OEM information object (" + ResultWithName(created) + ")";
            return LibraryFailed(options, error);
        }

        firmware = AskFirmware(info.operator->());
        if (options.autoCode && firmware.hr == S_OK)
        {
            options.codes.push_back(firmware.vendorCode);
        }
        for (const std::wstring& code : options.codes)
        {
            std::vector<wchar_t> buffer(kTagChars, L'\0');
            const HRESULT hr = info->GetOEMVendorTag(code.c_str(), buffer.data(), kTagChars);
            answers.push_back({code, hr, SUCCEEDED(hr) ? std::wstring(buffer.data()) : std::wstring()});
        }
    }
    // Every object is released; a host may unload the library now.
    if (getObjectCount() != 0)
    {
        PrintError("objects still alive after release");
    }
    if (options.autoCode && answers.empty())
    {
        PrintError("--auto: the firmware names no maker the library has a code for");
    }

    if (options.json)
    {
        PrintJson(options.dllPath, versionRead ? libraryVersion.c_str() : nullptr, &firmware, answers, nullptr);
    }
    else
    {
        PrintTable(firmware, answers);
    }
    return ExitStatus(options, answers);
}
