// nuvoem_bench: what NUVOEM.dll costs next to the bare platform calls it
// must make, measured side by side in one process. Lays its own fixtures
// in the prefix it runs in. Prints a table, or with --json one document
// {"pairs": [{"name", "library_us", "bare_us", "ratio"}, ...]}.
#include "PairRunner.h"
#include "BenchFixtures.h"

#include "nuvoem.h"

#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
const uint32_t kTagChars = 256;

struct Library
{
    HMODULE module = nullptr;
    PFN_NUVOEM_GET_FACTORY getFactory = nullptr;
    PFN_NUVOEM_GET_OBJECT_COUNT getObjectCount = nullptr;
    INUVOEMInfoAll* info = nullptr;
};

bool LoadNuvoem(Library* library)
{
    library->module = LoadLibraryW(ProgramFolderPath(L"NUVOEM.dll").c_str());
    if (library->module == nullptr)
    {
        return false;
    }
    library->getFactory = reinterpret_cast<PFN_NUVOEM_GET_FACTORY>(
        reinterpret_cast<void*>(GetProcAddress(library->module, NUVOEM_GET_FACTORY_NAME)));
    library->getObjectCount = reinterpret_cast<PFN_NUVOEM_GET_OBJECT_COUNT>(
        reinterpret_cast<void*>(GetProcAddress(library->module, NUVOEM_GET_OBJECT_COUNT_NAME)));
    IKroFactory2* factory = nullptr;
    if (library->getFactory == nullptr
        || KRO_FAILED(library->getFactory(&CLSID_NUVOEMInfoAll, reinterpret_cast<void**>(&factory))))
    {
        return false;
    }
    const KRORESULT created = factory->CreateInstance(&IID_INUVOEMInfoAll,
                                                      reinterpret_cast<void**>(&library->info));
    factory->Release();
    return KRO_SUCCEEDED(created);
}

// The Gateway reader's platform calls: seven keys, stopping at an empty one.
void BareGatewayCalls(wchar_t* buffer)
{
    static const wchar_t* const keys[] = {L"Mfg", L"Model", L"Year", L"Quarter",
                                          L"SystemType", L"Channel", L"Language"};
    std::wstring tag;
    for (const wchar_t* key : keys)
    {
        wchar_t value[34];
        GetPrivateProfileStringW(L"General", key, L"", value, 34, kPartnerIniPath);
        if (value[0] == L'\0')
        {
            break;
        }
        tag += value;
    }
    wcsncpy(buffer, tag.c_str(), kTagChars - 1);
}

// The Intel reader's platform calls: folder lookup, open, piece by piece.
void BareIntelCalls(wchar_t* buffer)
{
    wchar_t folder[MAX_PATH + 1];
    std::wstring tag;
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES_COMMON, nullptr, SHGFP_TYPE_CURRENT, folder)))
    {
        const std::wstring path = std::wstring(folder) + L"\\intel\\PSIP.INI";
        if (FILE* file = _wfopen(path.c_str(), L"r"))
        {
            wchar_t line[101];
            while (fgetws(line, 101, file) != nullptr)
            {
                if (wcsstr(line, L"VendorTag") == nullptr)
                {
                    continue;
                }
                if (const wchar_t* equals = wcschr(line, L'='))
                {
                    tag += CharNextW(equals);
                    while (!tag.empty() && tag.back() == L'\n')
                    {
                        tag.pop_back();
                    }
                }
            }
            fclose(file);
        }
    }
    wcsncpy(buffer, tag.c_str(), kTagChars - 1);
}

// Runs fn(worker) once on each of N persistent threads; Run returns when
// all are done, so a call's time is that of the slowest thread.
class CThreadGang
{
public:
    explicit CThreadGang(int threads) : m_threads(threads)
    {
        for (int i = 0; i < threads; ++i)
        {
            m_workers.emplace_back([this, i] { Work(i); });
        }
    }
    ~CThreadGang()
    {
        m_stop = true;
        ++m_generation;
        for (std::thread& worker : m_workers)
        {
            worker.join();
        }
    }
    void Run(const std::function<void()>& task)
    {
        m_task = &task;
        m_done = 0;
        ++m_generation;
        while (m_done.load() != m_threads)
        {
            std::this_thread::yield();
        }
    }

private:
    void Work(int)
    {
        unsigned seen = 0;
        for (;;)
        {
            while (m_generation.load() == seen)
            {
                std::this_thread::yield();
            }
            seen = m_generation.load();
            if (m_stop)
            {
                return;
            }
            (*m_task)();
            ++m_done;
        }
    }

    int m_threads;
    std::vector<std::thread> m_workers;
    std::atomic<unsigned> m_generation{0};
    std::atomic<int> m_done{0};
    std::atomic<bool> m_stop{false};
    const std::function<void()>* m_task = nullptr;
};

// The same allocations as a factory and an object: two vtable pointers,
// a reference count and a link each.
struct SameSizeAsAFrameworkObject
{
    void* primaryTable;
    void* interfaceTable;
    LONG refCount;
    void* link;
};
} // namespace

int wmain(int argc, wchar_t** argv)
{
    bool json = false;
    bool quick = false;
    for (int i = 1; i < argc; ++i)
    {
        if (wcscmp(argv[i], L"--json") == 0)
        {
            json = true;
        }
        else if (wcscmp(argv[i], L"--quick") == 0)
        {
            quick = true;
        }
        else
        {
            std::fprintf(stderr, "usage: nuvoem_bench [--json] [--quick]\n");
            return 2;
        }
    }
    const int scale = quick ? 10 : 1;

    Library library;
    if (!LoadNuvoem(&library))
    {
        std::fprintf(stderr, "nuvoem_bench: cannot load NUVOEM.dll beside the program\n");
        return 1;
    }
    CFixtures fixtures;
    CPairRunner runner;
    wchar_t buffer[kTagChars];
    auto tagOf = [&](const wchar_t* code) {
        return [&library, &buffer, code] { library.info->GetOEMVendorTag(code, buffer, kTagChars); };
    };

    // The noise floor: the bare calls against themselves.
    fixtures.WritePartnerIni();
    runner.Run("aa/bare-016", [&] { BareGatewayCalls(buffer); }, [&] { BareGatewayCalls(buffer); },
               2000 / scale, 50, "A/A: noise floor");

    runner.Run("vendor/016", tagOf(L"016"), [&] { BareGatewayCalls(buffer); }, 2000 / scale);
    fixtures.RemovePartnerIni();

    fixtures.WritePsipIni();
    runner.Run("vendor/006", tagOf(L"006"), [&] { BareIntelCalls(buffer); }, 2000 / scale);
    fixtures.RemovePsipIni();

    // The framework: creation of a factory and an object, and release.
    runner.Run("framework/create",
        [&] {
            IKroFactory2* factory = nullptr;
            library.getFactory(&CLSID_NUVOEMInfoAll, reinterpret_cast<void**>(&factory));
            IKroBase* object = nullptr;
            factory->CreateInstance(&IID_INUVOEMInfoAll, reinterpret_cast<void**>(&object));
            object->Release();
            factory->Release();
        },
        [&] {
            auto* factory = new SameSizeAsAFrameworkObject();
            auto* object = new SameSizeAsAFrameworkObject();
            delete object;
            delete factory;
        },
        20000 / scale, 200);

    // Reference counting on one shared object from several threads.
    const int kOpsPerCall = 1000;
    LONG volatile shared = 1;
    for (int threads : {1, 2, 4, 8})
    {
        CThreadGang gang(threads);
        const std::function<void()> addRefRelease = [&] {
            for (int i = 0; i < kOpsPerCall; ++i)
            {
                library.info->AddRef();
                library.info->Release();
            }
        };
        const std::function<void()> interlocked = [&] {
            for (int i = 0; i < kOpsPerCall; ++i)
            {
                InterlockedIncrement(&shared);
                InterlockedDecrement(&shared);
            }
        };
        runner.Run("refcount/" + std::to_string(threads), [&] { gang.Run(addRefRelease); },
                   [&] { gang.Run(interlocked); }, 400 / scale, 20,
                   std::to_string(kOpsPerCall) + " pairs a thread a call");
    }

    if (json)
    {
        runner.PrintJson();
    }
    else
    {
        runner.PrintTable();
    }
    library.info->Release();
    FreeLibrary(library.module);
    return 0;
}
