// nuvoem-tag: the sample host. Loads NUVOEM.dll exactly as any host does
// (LoadLibraryW, GetProcAddress, factory, object), asks it for the vendor
// tag of each maker and prints the code, the maker, the result and the tag.
//
// Exit status: 0 when every asked code succeeded, 1 when one failed (or the
// library could not be loaded or lacks its exports), 2 for bad usage.
#include "nuvoem.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{
const int kExitOk = 0;
const int kExitFailed = 1;
const int kExitUsage = 2;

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

const char kUsage[] =
    "usage: nuvoem-tag [--json] [--dll PATH] [CODE ...]\n"
    "\n"
    "Asks NUVOEM.dll for the vendor tag of each vendor CODE (three digits),\n"
    "or of every maker it knows when no CODE is given:\n"
    "  001 Dell, 002 HP, 016 Gateway, 006 Intel.\n"
    "\n"
    "  --json      print one JSON document instead of a table\n"
    "  --dll PATH  load this copy of NUVOEM.dll instead of the one beside\n"
    "              nuvoem-tag.exe\n"
    "  --help      print this text\n"
    "\n"
    "The tag buffer holds 256 characters and starts empty: a maker whose\n"
    "source has no tag may succeed and leave it empty.\n"
    "Exit status: 0 all asked codes succeeded, 1 one failed or the library\n"
    "could not be used, 2 bad usage.\n";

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

struct Options
{
    bool json = false;
    std::wstring dllPath;
    std::vector<std::wstring> codes;
};

struct Answer
{
    std::wstring code;
    HRESULT hr;
    std::wstring tag;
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

void PrintError(const std::string& message)
{
    std::fprintf(stderr, "nuvoem-tag: %s\n", message.c_str());
}

// Returns -1 when the options are usable, or the exit status to end with.
int ParseOptions(int argc, wchar_t** argv, Options* options)
{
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
            options->json = true;
        }
        else if (arg == L"--dll")
        {
            if (i + 1 >= argc)
            {
                PrintError("--dll needs a PATH");
                return kExitUsage;
            }
            options->dllPath = argv[++i];
        }
        else if (arg.size() > 1 && arg[0] == L'-')
        {
            PrintError("unknown option '" + ToUtf8(arg) + "' (see --help)");
            return kExitUsage;
        }
        else
        {
            options->codes.push_back(arg);
        }
    }
    if (options->codes.empty())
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

void PrintTable(const std::vector<Answer>& answers)
{
    for (const Answer& answer : answers)
    {
        const char* name = ResultNameOf(answer.hr);
        std::printf("%-4s %-8s %s %-22s %s\n", ToUtf8(answer.code).c_str(), MakerOf(answer.code),
                    Hex(answer.hr).c_str(), name != nullptr ? name : "",
                    ToUtf8(answer.tag).c_str());
    }
}

void PrintJson(const std::wstring& dllPath, const std::vector<Answer>& answers)
{
    std::printf("{\"library\": %s, \"results\": [", JsonString(ToUtf8(dllPath)).c_str());
    const char* separator = "";
    for (const Answer& answer : answers)
    {
        const char* name = ResultNameOf(answer.hr);
        std::printf("%s\n  {\"code\": %s, \"maker\": %s, \"result\": %s, \"name\": %s, "
                    "\"succeeded\": %s, \"tag\": %s}",
                    separator, JsonString(ToUtf8(answer.code)).c_str(),
                    JsonString(MakerOf(answer.code)).c_str(), JsonString(Hex(answer.hr)).c_str(),
                    name != nullptr ? JsonString(name).c_str() : "null",
                    SUCCEEDED(answer.hr) ? "true" : "false", JsonString(ToUtf8(answer.tag)).c_str());
        separator = ",";
    }
    std::printf("\n]}\n");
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

    CLibrary library(LoadLibraryW(options.dllPath.c_str()));
    if (library.Get() == nullptr)
    {
        PrintError("cannot load " + ToUtf8(options.dllPath) + " (Windows error "
                   + std::to_string(GetLastError()) + ")");
        return kExitFailed;
    }
    const auto getFactory = reinterpret_cast<PFN_NUVOEM_GET_FACTORY>(
        reinterpret_cast<void*>(GetProcAddress(library.Get(), NUVOEM_GET_FACTORY_NAME)));
    const auto getObjectCount = reinterpret_cast<PFN_NUVOEM_GET_OBJECT_COUNT>(
        reinterpret_cast<void*>(GetProcAddress(library.Get(), NUVOEM_GET_OBJECT_COUNT_NAME)));
    if (getFactory == nullptr || getObjectCount == nullptr)
    {
        PrintError(ToUtf8(options.dllPath) + " lacks the exports GetFactory and GetObjectCount");
        return kExitFailed;
    }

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
            PrintError("cannot create the OEM information object (" + Hex(created) + ")");
            return kExitFailed;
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

    if (options.json)
    {
        PrintJson(options.dllPath, answers);
    }
    else
    {
        PrintTable(answers);
    }
    for (const Answer& answer : answers)
    {
        if (FAILED(answer.hr))
        {
            return kExitFailed;
        }
    }
    return kExitOk;
}
