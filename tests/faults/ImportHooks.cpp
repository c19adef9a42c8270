#include "ImportHooks.h"

#include <objbase.h>
#include <oleauto.h>
#include <shlobj.h>

#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace Faults
{
namespace
{
constexpr std::size_t kMaxImports = 256;
constexpr std::size_t kThunkBytes = 32;

struct Entry
{
    std::string name;
    bool failable;
};

std::vector<Entry> g_entries;
volatile LONG g_counts[kMaxImports];
// Where a counting thunk jumps to.
void* g_thunkTargets[kMaxImports];
unsigned char* g_thunkCode;

long g_balances[kBalanceCount];

std::size_t g_armedIndex = kMaxImports;
unsigned g_armedCall;
Flavour g_flavour;
bool g_fired;
HRESULT g_injected;

std::vector<unsigned char> g_firmwareTable;

std::size_t Register(const std::string& name, bool failable)
{
    for (std::size_t i = 0; i < g_entries.size(); ++i)
    {
        if (g_entries[i].name == name)
        {
            return i;
        }
    }
    if (g_entries.size() == kMaxImports)
    {
        std::fprintf(stderr, "faults: more than %u imports\n", static_cast<unsigned>(kMaxImports));
        std::abort();
    }
    g_entries.push_back({name, failable});
    return g_entries.size() - 1;
}

// Counts the call; true when it is the one armed.
bool Failing(std::size_t index)
{
    const unsigned call = static_cast<unsigned>(InterlockedIncrement(&g_counts[index])) - 1;
    if (index != g_armedIndex || call != g_armedCall || g_fired)
    {
        return false;
    }
    g_fired = true;
    return true;
}

bool IsRealistic()
{
    return g_flavour == Flavour::Realistic;
}

// Sets the last error of the failure and remembers it.
void FailWith(DWORD strictError, DWORD realisticError)
{
    const DWORD error = IsRealistic() ? realisticError : strictError;
    g_injected = HRESULT_FROM_WIN32(error);
    SetLastError(error);
}

HRESULT FailWithResult(HRESULT strictResult, HRESULT realisticResult)
{
    g_injected = IsRealistic() ? realisticResult : strictResult;
    return g_injected;
}

void Add(Balance balance, long delta)
{
    g_balances[balance] += delta;
}

// The call's result, with the balance moved when it acquired or gave
// back what the balance counts.
template <class TResult>
TResult Tracked(TResult result, bool moved, Balance balance, long delta)
{
    if (moved)
    {
        Add(balance, delta);
    }
    return result;
}

// A typed wrapper: its name, the wrapper, where the real function goes,
// and its index once registered.
struct TypedHook
{
    const char* name;
    void* wrapper;
    void** real;
    std::size_t* index;
    bool failable;
};

#define NUVOEM_HOOK_STATE(fn)                \
    decltype(&::fn) g_real_##fn = nullptr;   \
    std::size_t g_index_##fn = kMaxImports;
#define NUVOEM_FAILING(fn) Failing(g_index_##fn)
#define NUVOEM_COUNT(fn) InterlockedIncrement(&g_counts[g_index_##fn])

// --- kernel32 ---------------------------------------------------------

NUVOEM_HOOK_STATE(CreateFileW)
HANDLE WINAPI Hook_CreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                               DWORD disposition, DWORD flags, HANDLE templateFile)
{
    if (NUVOEM_FAILING(CreateFileW))
    {
        FailWith(ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE file = g_real_CreateFileW(path, access, share, security, disposition, flags, templateFile);
    return Tracked(file, file != INVALID_HANDLE_VALUE, kKernelHandles, 1);
}

NUVOEM_HOOK_STATE(CreateSemaphoreExW)
HANDLE WINAPI Hook_CreateSemaphoreExW(LPSECURITY_ATTRIBUTES security, LONG initial, LONG maximum, LPCWSTR name,
                                      DWORD flags, DWORD access)
{
    if (NUVOEM_FAILING(CreateSemaphoreExW))
    {
        FailWith(ERROR_NOT_ENOUGH_MEMORY, ERROR_NO_SYSTEM_RESOURCES);
        return nullptr;
    }
    const HANDLE semaphore = g_real_CreateSemaphoreExW(security, initial, maximum, name, flags, access);
    return Tracked(semaphore, semaphore != nullptr, kKernelHandles, 1);
}

NUVOEM_HOOK_STATE(CloseHandle)
BOOL WINAPI Hook_CloseHandle(HANDLE handle)
{
    NUVOEM_COUNT(CloseHandle);
    const BOOL closed = g_real_CloseHandle(handle);
    return Tracked(closed, closed, kKernelHandles, -1);
}

NUVOEM_HOOK_STATE(ReadFile)
BOOL WINAPI Hook_ReadFile(HANDLE file, LPVOID buffer, DWORD bytes, LPDWORD read, LPOVERLAPPED overlapped)
{
    if (NUVOEM_FAILING(ReadFile))
    {
        if (IsRealistic() && read != nullptr)
        {
            *read = 0;
        }
        FailWith(ERROR_ACCESS_DENIED, ERROR_LOCK_VIOLATION);
        return FALSE;
    }
    return g_real_ReadFile(file, buffer, bytes, read, overlapped);
}

NUVOEM_HOOK_STATE(GetFileAttributesW)
DWORD WINAPI Hook_GetFileAttributesW(LPCWSTR path)
{
    if (NUVOEM_FAILING(GetFileAttributesW))
    {
        FailWith(ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION);
        return INVALID_FILE_ATTRIBUTES;
    }
    return g_real_GetFileAttributesW(path);
}

NUVOEM_HOOK_STATE(GetFileAttributesExW)
BOOL WINAPI Hook_GetFileAttributesExW(LPCWSTR path, GET_FILEEX_INFO_LEVELS level, LPVOID data)
{
    if (NUVOEM_FAILING(GetFileAttributesExW))
    {
        if (IsRealistic() && level == GetFileExInfoStandard && data != nullptr)
        {
            std::memset(data, 0, sizeof(WIN32_FILE_ATTRIBUTE_DATA));
        }
        FailWith(ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return g_real_GetFileAttributesExW(path, level, data);
}

NUVOEM_HOOK_STATE(GetPrivateProfileStringW)
DWORD WINAPI Hook_GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR fallback, LPWSTR value,
                                           DWORD valueChars, LPCWSTR path)
{
    if (NUVOEM_FAILING(GetPrivateProfileStringW))
    {
        // Realistic: what a file that cannot be opened gives, the default.
        DWORD copied = 0;
        if (IsRealistic() && value != nullptr && valueChars != 0)
        {
            const wchar_t* text = fallback != nullptr ? fallback : L"";
            while (text[copied] != L'\0' && copied + 1 < valueChars)
            {
                value[copied] = text[copied];
                ++copied;
            }
            value[copied] = L'\0';
        }
        FailWith(ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION);
        return copied;
    }
    return g_real_GetPrivateProfileStringW(section, key, fallback, value, valueChars, path);
}

NUVOEM_HOOK_STATE(GetModuleFileNameW)
DWORD WINAPI Hook_GetModuleFileNameW(HMODULE module, LPWSTR path, DWORD pathChars)
{
    if (NUVOEM_FAILING(GetModuleFileNameW))
    {
        // Realistic: the path cut to the buffer, which is how it fails.
        if (IsRealistic() && path != nullptr && pathChars != 0)
        {
            wchar_t whole[MAX_PATH * 2] = L"";
            g_real_GetModuleFileNameW(module, whole, MAX_PATH * 2);
            const DWORD kept = pathChars - 1 < 8 ? pathChars - 1 : 8;
            std::wmemcpy(path, whole, kept);
            path[kept] = L'\0';
            FailWith(ERROR_INSUFFICIENT_BUFFER, ERROR_INSUFFICIENT_BUFFER);
            return pathChars;
        }
        FailWith(ERROR_NOT_ENOUGH_MEMORY, ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return g_real_GetModuleFileNameW(module, path, pathChars);
}

NUVOEM_HOOK_STATE(GetModuleHandleExW)
BOOL WINAPI Hook_GetModuleHandleExW(DWORD flags, LPCWSTR name, HMODULE* module)
{
    if (NUVOEM_FAILING(GetModuleHandleExW))
    {
        if (IsRealistic() && module != nullptr)
        {
            *module = nullptr;
        }
        FailWith(ERROR_NOT_ENOUGH_MEMORY, ERROR_MOD_NOT_FOUND);
        return FALSE;
    }
    const BOOL found = g_real_GetModuleHandleExW(flags, name, module);
    return Tracked(found, found && (flags & GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT) == 0, kModules, 1);
}

NUVOEM_HOOK_STATE(LoadLibraryExW)
HMODULE WINAPI Hook_LoadLibraryExW(LPCWSTR file, HANDLE reserved, DWORD flags)
{
    if (NUVOEM_FAILING(LoadLibraryExW))
    {
        FailWith(ERROR_NOT_ENOUGH_MEMORY, ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    const HMODULE module = g_real_LoadLibraryExW(file, reserved, flags);
    return Tracked(module, module != nullptr, kModules, 1);
}

NUVOEM_HOOK_STATE(LoadLibraryW)
HMODULE WINAPI Hook_LoadLibraryW(LPCWSTR file)
{
    if (NUVOEM_FAILING(LoadLibraryW))
    {
        FailWith(ERROR_NOT_ENOUGH_MEMORY, ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    const HMODULE module = g_real_LoadLibraryW(file);
    return Tracked(module, module != nullptr, kModules, 1);
}

NUVOEM_HOOK_STATE(FreeLibrary)
BOOL WINAPI Hook_FreeLibrary(HMODULE module)
{
    NUVOEM_COUNT(FreeLibrary);
    const BOOL freed = g_real_FreeLibrary(module);
    return Tracked(freed, freed, kModules, -1);
}

NUVOEM_HOOK_STATE(GetSystemDirectoryW)
UINT WINAPI Hook_GetSystemDirectoryW(LPWSTR folder, UINT folderChars)
{
    if (NUVOEM_FAILING(GetSystemDirectoryW))
    {
        if (IsRealistic() && folder != nullptr && folderChars != 0)
        {
            folder[0] = L'\0';
        }
        FailWith(ERROR_NOT_ENOUGH_MEMORY, ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return g_real_GetSystemDirectoryW(folder, folderChars);
}

NUVOEM_HOOK_STATE(GetSystemWow64DirectoryW)
UINT WINAPI Hook_GetSystemWow64DirectoryW(LPWSTR folder, UINT folderChars)
{
    if (NUVOEM_FAILING(GetSystemWow64DirectoryW))
    {
        FailWith(ERROR_NOT_ENOUGH_MEMORY, ERROR_CALL_NOT_IMPLEMENTED);
        return 0;
    }
    return g_real_GetSystemWow64DirectoryW(folder, folderChars);
}

NUVOEM_HOOK_STATE(IsWow64Process)
BOOL WINAPI Hook_IsWow64Process(HANDLE process, PBOOL wow64)
{
    if (NUVOEM_FAILING(IsWow64Process))
    {
        if (IsRealistic() && wow64 != nullptr)
        {
            *wow64 = FALSE;
        }
        FailWith(ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return g_real_IsWow64Process(process, wow64);
}

NUVOEM_HOOK_STATE(FormatMessageW)
DWORD WINAPI Hook_FormatMessageW(DWORD flags, LPCVOID source, DWORD id, DWORD language, LPWSTR text,
                                 DWORD textChars, va_list* arguments)
{
    if (NUVOEM_FAILING(FormatMessageW))
    {
        FailWith(ERROR_NOT_ENOUGH_MEMORY, ERROR_MR_MID_NOT_FOUND);
        return 0;
    }
    return g_real_FormatMessageW(flags, source, id, language, text, textChars, arguments);
}

NUVOEM_HOOK_STATE(MultiByteToWideChar)
int WINAPI Hook_MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH bytes, int byteCount, LPWSTR text,
                                    int textChars)
{
    if (NUVOEM_FAILING(MultiByteToWideChar))
    {
        // Realistic: a buffer too small, written up to its end.
        if (IsRealistic() && text != nullptr && textChars > 0)
        {
            text[0] = L'?';
        }
        FailWith(ERROR_NO_UNICODE_TRANSLATION, ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    return g_real_MultiByteToWideChar(codePage, flags, bytes, byteCount, text, textChars);
}

NUVOEM_HOOK_STATE(HeapAlloc)
LPVOID WINAPI Hook_HeapAlloc(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    if (NUVOEM_FAILING(HeapAlloc))
    {
        g_injected = E_OUTOFMEMORY;
        return nullptr;
    }
    const LPVOID block = g_real_HeapAlloc(heap, flags, bytes);
    return Tracked(block, block != nullptr, kHeapBlocks, 1);
}

NUVOEM_HOOK_STATE(HeapFree)
BOOL WINAPI Hook_HeapFree(HANDLE heap, DWORD flags, LPVOID block)
{
    NUVOEM_COUNT(HeapFree);
    const BOOL freed = g_real_HeapFree(heap, flags, block);
    return Tracked(freed, freed && block != nullptr, kHeapBlocks, -1);
}

// The fake firmware: the table set for the fixture, with the size
// protocol of the real call.
NUVOEM_HOOK_STATE(GetSystemFirmwareTable)
UINT WINAPI Hook_GetSystemFirmwareTable(DWORD provider, DWORD id, PVOID table, DWORD tableBytes)
{
    const UINT size = static_cast<UINT>(g_firmwareTable.size());
    if (NUVOEM_FAILING(GetSystemFirmwareTable))
    {
        // Realistic: a table that grew since the size was asked.
        if (IsRealistic() && table != nullptr)
        {
            FailWith(ERROR_INSUFFICIENT_BUFFER, ERROR_INSUFFICIENT_BUFFER);
            return tableBytes + 16;
        }
        FailWith(ERROR_NOT_ENOUGH_MEMORY, ERROR_INVALID_PARAMETER);
        return 0;
    }
    (void)provider;
    (void)id;
    if (size == 0)
    {
        SetLastError(ERROR_NOT_FOUND);
        return 0;
    }
    if (table == nullptr || tableBytes < size)
    {
        return size;
    }
    std::memcpy(table, g_firmwareTable.data(), size);
    return size;
}

// --- msvcrt -----------------------------------------------------------

NUVOEM_HOOK_STATE(malloc)
void* __cdecl Hook_malloc(size_t bytes)
{
    if (NUVOEM_FAILING(malloc))
    {
        g_injected = E_OUTOFMEMORY;
        errno = ENOMEM;
        return nullptr;
    }
    void* const block = g_real_malloc(bytes);
    if (block != nullptr)
    {
        Add(kCrtBlocks, 1);
    }
    return block;
}

NUVOEM_HOOK_STATE(calloc)
void* __cdecl Hook_calloc(size_t count, size_t bytes)
{
    if (NUVOEM_FAILING(calloc))
    {
        g_injected = E_OUTOFMEMORY;
        errno = ENOMEM;
        return nullptr;
    }
    void* const block = g_real_calloc(count, bytes);
    if (block != nullptr)
    {
        Add(kCrtBlocks, 1);
    }
    return block;
}

NUVOEM_HOOK_STATE(realloc)
void* __cdecl Hook_realloc(void* old, size_t bytes)
{
    if (NUVOEM_FAILING(realloc))
    {
        g_injected = E_OUTOFMEMORY;
        errno = ENOMEM;
        return nullptr;
    }
    void* const block = g_real_realloc(old, bytes);
    if (old == nullptr && block != nullptr)
    {
        Add(kCrtBlocks, 1);
    }
    else if (old != nullptr && bytes == 0 && block == nullptr)
    {
        Add(kCrtBlocks, -1);
    }
    return block;
}

NUVOEM_HOOK_STATE(free)
void __cdecl Hook_free(void* block)
{
    NUVOEM_COUNT(free);
    if (block != nullptr)
    {
        Add(kCrtBlocks, -1);
    }
    g_real_free(block);
}

NUVOEM_HOOK_STATE(_wfopen)
FILE* __cdecl Hook__wfopen(const wchar_t* path, const wchar_t* mode)
{
    if (NUVOEM_FAILING(_wfopen))
    {
        FailWith(ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION);
        errno = EACCES;
        return nullptr;
    }
    FILE* const file = g_real__wfopen(path, mode);
    if (file != nullptr)
    {
        Add(kStreams, 1);
    }
    return file;
}

// A handle given to the C runtime becomes a descriptor's: it leaves the
// kernel handles' balance for the streams', and _close or fclose gives it
// back there.
NUVOEM_HOOK_STATE(_open_osfhandle)
int __cdecl Hook__open_osfhandle(intptr_t handle, int flags)
{
    if (NUVOEM_FAILING(_open_osfhandle))
    {
        g_injected = HRESULT_FROM_WIN32(ERROR_TOO_MANY_OPEN_FILES);
        errno = EMFILE;
        return -1;
    }
    const int descriptor = g_real__open_osfhandle(handle, flags);
    if (descriptor != -1)
    {
        Add(kKernelHandles, -1);
        Add(kStreams, 1);
    }
    return descriptor;
}

NUVOEM_HOOK_STATE(_wfdopen)
FILE* __cdecl Hook__wfdopen(int descriptor, const wchar_t* mode)
{
    if (NUVOEM_FAILING(_wfdopen))
    {
        g_injected = E_OUTOFMEMORY;
        errno = IsRealistic() ? EMFILE : ENOMEM;
        return nullptr;
    }
    return g_real__wfdopen(descriptor, mode);
}

NUVOEM_HOOK_STATE(_close)
int __cdecl Hook__close(int descriptor)
{
    NUVOEM_COUNT(_close);
    const int closed = g_real__close(descriptor);
    return Tracked(closed, closed == 0, kStreams, -1);
}

NUVOEM_HOOK_STATE(fclose)
int __cdecl Hook_fclose(FILE* file)
{
    NUVOEM_COUNT(fclose);
    const int closed = g_real_fclose(file);
    Add(kStreams, -1);
    return closed;
}

// A read error: nothing returned, and the stream's error indicator set,
// as ferror then tells (both flavours: without it a failed read would
// look like the end of the file).
NUVOEM_HOOK_STATE(fgetws)
wchar_t* __cdecl Hook_fgetws(wchar_t* text, int textChars, FILE* file)
{
    if (NUVOEM_FAILING(fgetws))
    {
        if (IsRealistic() && text != nullptr && textChars > 0)
        {
            text[0] = L'\0';
        }
        file->_flag |= _IOERR;
        errno = EIO;
        g_injected = HRESULT_FROM_WIN32(ERROR_READ_FAULT);
        return nullptr;
    }
    return g_real_fgetws(text, textChars, file);
}

// --- run-time lookups: shell, COM, OLE automation ------------------------

NUVOEM_HOOK_STATE(SHGetFolderPathW)
HRESULT WINAPI Hook_SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path)
{
    if (NUVOEM_FAILING(SHGetFolderPathW))
    {
        if (IsRealistic() && path != nullptr)
        {
            path[0] = L'\0';
        }
        return FailWithResult(E_OUTOFMEMORY, E_FAIL);
    }
    return g_real_SHGetFolderPathW(owner, folder, token, flags, path);
}

NUVOEM_HOOK_STATE(CoInitialize)
HRESULT WINAPI Hook_CoInitialize(LPVOID reserved)
{
    if (NUVOEM_FAILING(CoInitialize))
    {
        return FailWithResult(E_OUTOFMEMORY, E_UNEXPECTED);
    }
    const HRESULT initialized = g_real_CoInitialize(reserved);
    return Tracked(initialized, initialized == S_OK || initialized == S_FALSE, kComInits, 1);
}

NUVOEM_HOOK_STATE(CoUninitialize)
void WINAPI Hook_CoUninitialize()
{
    NUVOEM_COUNT(CoUninitialize);
    Add(kComInits, -1);
    g_real_CoUninitialize();
}

NUVOEM_HOOK_STATE(CoCreateInstance)
HRESULT WINAPI Hook_CoCreateInstance(REFCLSID classId, LPUNKNOWN outer, DWORD context, REFIID iid, LPVOID* object)
{
    if (NUVOEM_FAILING(CoCreateInstance))
    {
        if (IsRealistic() && object != nullptr)
        {
            *object = nullptr;
        }
        return FailWithResult(E_OUTOFMEMORY, REGDB_E_CLASSNOTREG);
    }
    return g_real_CoCreateInstance(classId, outer, context, iid, object);
}

NUVOEM_HOOK_STATE(CoSetProxyBlanket)
HRESULT WINAPI Hook_CoSetProxyBlanket(IUnknown* proxy, DWORD authentication, DWORD authorization,
                                      OLECHAR* principal, DWORD level, DWORD impersonation,
                                      RPC_AUTH_IDENTITY_HANDLE identity, DWORD capabilities)
{
    if (NUVOEM_FAILING(CoSetProxyBlanket))
    {
        return FailWithResult(E_OUTOFMEMORY, E_ACCESSDENIED);
    }
    return g_real_CoSetProxyBlanket(proxy, authentication, authorization, principal, level, impersonation,
                                    identity, capabilities);
}

NUVOEM_HOOK_STATE(SysAllocString)
BSTR WINAPI Hook_SysAllocString(const OLECHAR* text)
{
    if (NUVOEM_FAILING(SysAllocString))
    {
        g_injected = E_OUTOFMEMORY;
        return nullptr;
    }
    const BSTR string = g_real_SysAllocString(text);
    return Tracked(string, string != nullptr, kStrings, 1);
}

NUVOEM_HOOK_STATE(SysFreeString)
void WINAPI Hook_SysFreeString(BSTR string)
{
    NUVOEM_COUNT(SysFreeString);
    if (string != nullptr)
    {
        Add(kStrings, -1);
    }
    g_real_SysFreeString(string);
}

NUVOEM_HOOK_STATE(VariantChangeType)
HRESULT WINAPI Hook_VariantChangeType(VARIANTARG* to, VARIANTARG* from, USHORT flags, VARTYPE type)
{
    if (NUVOEM_FAILING(VariantChangeType))
    {
        return FailWithResult(E_OUTOFMEMORY, DISP_E_TYPEMISMATCH);
    }
    return g_real_VariantChangeType(to, from, flags, type);
}

#define NUVOEM_HOOK(fn, failable) \
    {#fn, reinterpret_cast<void*>(&Hook_##fn), reinterpret_cast<void**>(&g_real_##fn), &g_index_##fn, failable}

// Failable, or counted with a balance. Every other function the library
// reaches is counted by a thunk and never failed.
const TypedHook kTypedHooks[] = {
    NUVOEM_HOOK(CreateFileW, true),
    NUVOEM_HOOK(CreateSemaphoreExW, true),
    NUVOEM_HOOK(CloseHandle, false),
    NUVOEM_HOOK(ReadFile, true),
    NUVOEM_HOOK(GetFileAttributesW, true),
    NUVOEM_HOOK(GetFileAttributesExW, true),
    NUVOEM_HOOK(GetPrivateProfileStringW, true),
    NUVOEM_HOOK(GetModuleFileNameW, true),
    NUVOEM_HOOK(GetModuleHandleExW, true),
    NUVOEM_HOOK(LoadLibraryExW, true),
    NUVOEM_HOOK(LoadLibraryW, true),
    NUVOEM_HOOK(FreeLibrary, false),
    NUVOEM_HOOK(GetSystemDirectoryW, true),
    NUVOEM_HOOK(GetSystemWow64DirectoryW, true),
    NUVOEM_HOOK(IsWow64Process, true),
    NUVOEM_HOOK(FormatMessageW, true),
    NUVOEM_HOOK(MultiByteToWideChar, true),
    NUVOEM_HOOK(HeapAlloc, true),
    NUVOEM_HOOK(HeapFree, false),
    NUVOEM_HOOK(GetSystemFirmwareTable, true),
    NUVOEM_HOOK(malloc, true),
    NUVOEM_HOOK(calloc, true),
    NUVOEM_HOOK(realloc, true),
    NUVOEM_HOOK(free, false),
    NUVOEM_HOOK(_wfopen, true),
    NUVOEM_HOOK(_open_osfhandle, true),
    NUVOEM_HOOK(_wfdopen, true),
    NUVOEM_HOOK(_close, false),
    NUVOEM_HOOK(fclose, false),
    NUVOEM_HOOK(fgetws, true),
    NUVOEM_HOOK(SHGetFolderPathW, true),
    NUVOEM_HOOK(CoInitialize, true),
    NUVOEM_HOOK(CoUninitialize, false),
    NUVOEM_HOOK(CoCreateInstance, true),
    NUVOEM_HOOK(CoSetProxyBlanket, true),
    NUVOEM_HOOK(SysAllocString, true),
    NUVOEM_HOOK(SysFreeString, false),
    NUVOEM_HOOK(VariantChangeType, true),
};

const TypedHook* FindTypedHook(const char* name)
{
    for (const TypedHook& hook : kTypedHooks)
    {
        if (std::strcmp(hook.name, name) == 0)
        {
            return &hook;
        }
    }
    return nullptr;
}

// A thunk that counts the call and jumps on to the real function, with
// every argument register and the stack as the caller left them.
void* CountingThunk(std::size_t index)
{
    unsigned char* code = g_thunkCode + index * kThunkBytes;
    volatile LONG* const counter = &g_counts[index];
    void** const target = &g_thunkTargets[index];
#if defined(_M_X64) || defined(__x86_64__)
    // mov rax, counter; lock inc dword [rax]; mov rax, target; jmp [rax]
    code[0] = 0x48;
    code[1] = 0xB8;
    std::memcpy(code + 2, &counter, 8);
    code[10] = 0xF0;
    code[11] = 0xFF;
    code[12] = 0x00;
    code[13] = 0x48;
    code[14] = 0xB8;
    std::memcpy(code + 15, &target, 8);
    code[23] = 0xFF;
    code[24] = 0x20;
#else
    // lock inc dword [counter]; jmp [target]
    code[0] = 0xF0;
    code[1] = 0xFF;
    code[2] = 0x05;
    std::memcpy(code + 3, &counter, 4);
    code[7] = 0xFF;
    code[8] = 0x25;
    std::memcpy(code + 9, &target, 4);
#endif
    return code;
}

// The wrapper that stands for real, a function named name.
void* WrapperFor(const char* name, void* real)
{
    if (const TypedHook* hook = FindTypedHook(name))
    {
        *hook->real = real;
        *hook->index = Register(name, hook->failable);
        return hook->wrapper;
    }
    const std::size_t index = Register(name, false);
    g_thunkTargets[index] = real;
    return CountingThunk(index);
}

bool IsCode(const void* address)
{
    MEMORY_BASIC_INFORMATION region = {};
    if (VirtualQuery(address, &region, sizeof region) == 0)
    {
        return false;
    }
    const DWORD executable = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    return (region.Protect & executable) != 0;
}

decltype(&::GetProcAddress) g_real_GetProcAddress = nullptr;
std::size_t g_index_GetProcAddress = kMaxImports;

FARPROC WINAPI Hook_GetProcAddress(HMODULE module, LPCSTR name)
{
    if (NUVOEM_FAILING(GetProcAddress))
    {
        FailWith(ERROR_PROC_NOT_FOUND, ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    const FARPROC found = g_real_GetProcAddress(module, name);
    if (found == nullptr || IS_INTRESOURCE(name) || !IsCode(reinterpret_cast<void*>(found)))
    {
        return found;
    }
    return reinterpret_cast<FARPROC>(WrapperFor(name, reinterpret_cast<void*>(found)));
}
} // namespace

bool Install(HMODULE module)
{
    g_thunkCode = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, kMaxImports * kThunkBytes, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (g_thunkCode == nullptr)
    {
        return false;
    }
    auto* const base = reinterpret_cast<unsigned char*>(module);
    const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* const nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
    {
        return false;
    }
    for (auto* descriptor = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         descriptor->Name != 0; ++descriptor)
    {
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + descriptor->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + descriptor->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots)
        {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
            {
                continue;
            }
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const char* const name = reinterpret_cast<const char*>(byName->Name);
            void* const real = reinterpret_cast<void*>(slots->u1.Function);
            // Data (msvcrt's _iob) stays as it is.
            if (!IsCode(real))
            {
                continue;
            }
            void* wrapper = nullptr;
            if (std::strcmp(name, "GetProcAddress") == 0)
            {
                g_real_GetProcAddress = reinterpret_cast<decltype(&::GetProcAddress)>(real);
                g_index_GetProcAddress = Register(name, true);
                wrapper = reinterpret_cast<void*>(&Hook_GetProcAddress);
            }
            else
            {
                wrapper = WrapperFor(name, real);
            }
            DWORD protection = 0;
            if (!VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &protection))
            {
                return false;
            }
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(wrapper);
            VirtualProtect(&slots->u1.Function, sizeof(void*), protection, &protection);
        }
    }
    return true;
}

std::vector<ImportInfo> Imports()
{
    std::vector<ImportInfo> imports;
    for (const Entry& entry : g_entries)
    {
        imports.push_back({entry.name, entry.failable});
    }
    return imports;
}

std::vector<unsigned> Counts()
{
    std::vector<unsigned> counts;
    for (std::size_t i = 0; i < g_entries.size(); ++i)
    {
        counts.push_back(static_cast<unsigned>(g_counts[i]));
    }
    return counts;
}

void ResetCounts()
{
    for (volatile LONG& count : g_counts)
    {
        count = 0;
    }
}

void Arm(std::size_t index, unsigned call, Flavour flavour)
{
    g_armedIndex = index;
    g_armedCall = call;
    g_flavour = flavour;
    g_fired = false;
    g_injected = S_OK;
}

void Disarm()
{
    g_armedIndex = kMaxImports;
}

bool Fired()
{
    return g_fired;
}

HRESULT InjectedResult()
{
    return g_injected;
}

std::vector<long> Balances()
{
    return std::vector<long>(std::begin(g_balances), std::end(g_balances));
}

void SetFirmwareTable(std::vector<unsigned char> bytes)
{
    g_firmwareTable = std::move(bytes);
}

std::size_t AddPseudoImport(const char* name)
{
    return Register(name, true);
}

void CountPseudoCalls(std::size_t index, unsigned calls)
{
    g_counts[index] += static_cast<LONG>(calls);
}

bool PseudoCallFails(std::size_t index, HRESULT strictFailure, HRESULT realisticFailure)
{
    if (index != g_armedIndex || g_armedCall != 0 || g_fired)
    {
        return false;
    }
    g_fired = true;
    FailWithResult(strictFailure, realisticFailure);
    return true;
}
} // namespace Faults
