/* The ABI hosts' start, output and checks, with no C runtime beneath. */
#include "host_runtime.h"

/* Runs a host process from HostEntry to ExitProcess. HostMain makes the calls; the reporting
   macros store the stack pointer in the two globals around a call and hand its result to Report.
   Text gathers in g_line and leaves in one WriteFile when EndLine runs. HostOperation must come
   before the call it describes: its text waits in a buffer of its own, so lines written during the
   call don't disturb it. Failed checks add to g_failures, which decides the exit code together
   with HostMain's return value. The shared buffers have no locking. */
volatile ULONG_PTR g_hostStackBefore;
volatile ULONG_PTR g_hostStackAfter;

#ifndef HOST_BY_IMPORT
/* Null until HostOpenLibrary fills them. With HOST_BY_IMPORT the two names are macros for the
   imported functions, so these variables must not exist. */
PFN_NUVOEM_GET_FACTORY HostGetFactory;
PFN_NUVOEM_GET_OBJECT_COUNT HostGetObjectCount;
#endif

static const wchar_t kLibraryName[] = L"NUVOEM.dll";

static int g_failures;
static char g_operation[160];
static char g_line[400];
static unsigned g_lineLength;

/* The compilers emit calls to these for structure clears and copies; with
 * no runtime the host brings its own. volatile keeps the loops from being
 * turned back into calls to themselves. */
void* __cdecl memset(void* destination, int value, size_t count)
{
    volatile unsigned char* out = (volatile unsigned char*)destination;
    while (count-- > 0)
    {
        *out++ = (unsigned char)value;
    }
    return destination;
}

void* __cdecl memcpy(void* destination, const void* source, size_t count)
{
    volatile unsigned char* out = (volatile unsigned char*)destination;
    const unsigned char* in = (const unsigned char*)source;
    while (count-- > 0)
    {
        *out++ = *in++;
    }
    return destination;
}

/* An abstract class's own table names the runtime's handler for a call of
 * a pure virtual slot; no such call happens, but the table is linked. */
#if defined(_MSC_VER)
int __cdecl _purecall(void)
{
    /* Exit code 3 is distinct from the 0 and 1 that HostEntry gives. */
    ExitProcess(3);
}
#else
void __cxa_pure_virtual(void)
{
    ExitProcess(3);
}
#endif

static void Append(const char* text)
{
    /* Stops at 399 characters, which keeps the last byte of g_line for EndLine's newline. Longer
       text is cut, and null adds nothing. */
    while (text != NULL && *text != '\0' && g_lineLength < sizeof g_line - 1)
    {
        g_line[g_lineLength++] = *text++;
    }
}

static void AppendChar(char c)
{
    if (g_lineLength < sizeof g_line - 1)
    {
        g_line[g_lineLength++] = c;
    }
}

static void EndLine(void)
{
    DWORD written = 0;
    g_line[g_lineLength++] = '\n';
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), g_line, g_lineLength, &written, NULL);
    g_lineLength = 0;
}

const char* HostDecimal(LONG value)
{
    /* Holds the longest value, "-2147483648", with its terminator: 11 + 1. The next call
       overwrites it, so a result must be used or copied before then. */
    static char text[12];
    char* out = text + sizeof text - 1;
    /* Negating as unsigned avoids signed overflow for the lowest LONG: 0 - 0x80000000 is
       0x80000000, or 2147483648. */
    unsigned long magnitude = value < 0 ? 0ul - (unsigned long)value : (unsigned long)value;
    *out = '\0';
    /* Digits are written from the right, so the returned pointer may lie inside text: -42 stores
       '2', '4', then '-'. The body runs once even for 0, which gives "0". */
    do
    {
        *--out = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
    {
        *--out = '-';
    }
    return out;
}

const char* HostHex(LONG value)
{
    static const char kDigits[] = "0123456789ABCDEF";
    static char text[11];
    unsigned long bits = (unsigned long)value;
    int i;
    text[0] = '0';
    text[1] = 'x';
    /* The lowest four bits go to index 9 and the highest to index 2, so leading zeros stay: 26
       gives "0x0000001A". */
    for (i = 9; i >= 2; --i)
    {
        text[i] = kDigits[bits & 0xF];
        bits >>= 4;
    }
    text[10] = '\0';
    return text;
}

static const char* ResultName(LONG result)
{
    const struct
    {
        LONG code;
        const char* name;
    } names[] = {
        {KRO_OK, "KRO_OK"},
        {KRO_E_NOINTERFACE, "KRO_E_NOINTERFACE"},
        {KRO_E_OUTOFMEMORY, "KRO_E_OUTOFMEMORY"},
        {KRO_E_INVALIDARG, "KRO_E_INVALIDARG"},
        {S_OK, "S_OK"},
        {E_POINTER, "E_POINTER"},
        {E_FAIL, "E_FAIL"},
        {E_UNEXPECTED, "E_UNEXPECTED"},
        {HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), "HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER)"},
    };
    size_t i;
    for (i = 0; i < sizeof names / sizeof names[0]; ++i)
    {
        /* The first match wins: where two names share a value, the earlier entry is printed. */
        if (names[i].code == result)
        {
            return names[i].name;
        }
    }
    return NULL;
}

void HostLine(const char* first, const char* second, const char* third)
{
    Append(first);
    Append(second);
    Append(third);
    EndLine();
}

void HostCheck(int passed, const char* what)
{
    if (!passed)
    {
        ++g_failures;
        HostLine("  FAILED: ", what, NULL);
    }
}

int HostFailures(void)
{
    return g_failures;
}

void HostOperation(const char* first, const char* second, const char* third, const char* fourth)
{
    const char* parts[4];
    unsigned length = 0;
    int i;
    parts[0] = first;
    parts[1] = second;
    parts[2] = third;
    parts[3] = fourth;
    /* Null parts are skipped, so callers can pass fewer than four. The joined text is cut at 159
       characters to leave room for the terminator. */
    for (i = 0; i < 4; ++i)
    {
        const char* text = parts[i];
        while (text != NULL && *text != '\0' && length < sizeof g_operation - 1)
        {
            g_operation[length++] = *text++;
        }
    }
    g_operation[length] = '\0';
}

static void Report(const char* shown, const char* name, LONG result, LONG expected)
{
    Append(g_operation);
    Append(" = ");
    Append(shown);
    if (name != NULL)
    {
        Append(" ");
        Append(name);
    }
    EndLine();
    if (expected != HOST_NOT_CHECKED && result != expected)
    {
        ++g_failures;
        Append("  FAILED: expected ");
        /* HostHex may overwrite the text that shown points to; by now that text has been copied
           and written. Expected counts are printed in hex as well. */
        Append(HostHex(expected));
        EndLine();
    }
    /* A separate check from the one above, so one call can add two failures. Off x86 both readings
       are 0 and this never fires. */
    if (g_hostStackBefore != g_hostStackAfter)
    {
        ++g_failures;
        HostLine("  FAILED: the stack pointer moved across the call", NULL, NULL);
    }
}

void HostReportCode(LONG result, LONG expected)
{
    Report(HostHex(result), ResultName(result), result, expected);
}

void HostReportCount(LONG result, LONG expected)
{
    Report(HostDecimal(result), NULL, result, expected);
}

void HostReportBuffer(const wchar_t* buffer, uint32_t chars)
{
    static const char kDigits[] = "0123456789ABCDEF";
    uint32_t i;
    Append("  buffer: ");
    for (i = 0; i < chars; ++i)
    {
        const unsigned c = (unsigned)buffer[i];
        if (c >= 0x20 && c < 0x7F && c != '\\')
        {
            AppendChar((char)c);
        }
        else if (c == 0)
        {
            Append("\\0");
        }
        else
        {
            AppendChar('\\');
            AppendChar('u');
            AppendChar(kDigits[(c >> 12) & 0xF]);
            AppendChar(kDigits[(c >> 8) & 0xF]);
            AppendChar(kDigits[(c >> 4) & 0xF]);
            AppendChar(kDigits[c & 0xF]);
        }
    }
    EndLine();
}

#ifdef HOST_BY_IMPORT
HMODULE HostOpenLibrary(void)
{
    /* The loader mapped it before HostEntry ran. */
    HMODULE module = GetModuleHandleW(kLibraryName);
    HostLine("NUVOEM.dll: imported", NULL, NULL);
    HostCheck(module != NULL, "GetModuleHandleW(NUVOEM.dll)");
    return module;
}

/* GetModuleHandleW took no reference, so there is none to give back. */
void HostCloseLibrary(HMODULE module)
{
    (void)module;
}
#else
HMODULE HostOpenLibrary(void)
{
    /* By full path, from the host's own folder, never through the search. */
    wchar_t path[MAX_PATH];
    DWORD length = GetModuleFileNameW(NULL, path, MAX_PATH);
    /* Counts the terminator, 10 + 1 = 11, so the copy below also ends the path. A folder part of
       up to 249 characters fits in MAX_PATH. */
    const DWORD nameChars = sizeof kLibraryName / sizeof kLibraryName[0];
    HMODULE module;
    DWORD i;
    while (length > 0 && path[length - 1] != L'\\' && path[length - 1] != L'/')
    {
        --length;
    }
    if (length + nameChars > MAX_PATH)
    {
        HostCheck(0, "the host's folder leaves room for NUVOEM.dll");
        return NULL;
    }
    for (i = 0; i < nameChars; ++i)
    {
        path[length + i] = kLibraryName[i];
    }

    module = LoadLibraryW(path);
    HostLine("LoadLibraryW(NUVOEM.dll beside the host): ", module != NULL ? "loaded" : "failed", NULL);
    HostCheck(module != NULL, "LoadLibraryW");
    if (module == NULL)
    {
        return NULL;
    }
    HostGetFactory = (PFN_NUVOEM_GET_FACTORY)(void*)GetProcAddress(module, NUVOEM_GET_FACTORY_NAME);
    HostGetObjectCount =
        (PFN_NUVOEM_GET_OBJECT_COUNT)(void*)GetProcAddress(module, NUVOEM_GET_OBJECT_COUNT_NAME);
    HostLine("GetProcAddress(" NUVOEM_GET_FACTORY_NAME "): ", HostGetFactory != NULL ? "found" : "missing", NULL);
    HostLine("GetProcAddress(" NUVOEM_GET_OBJECT_COUNT_NAME "): ",
             HostGetObjectCount != NULL ? "found" : "missing", NULL);
    HostCheck(HostGetFactory != NULL && HostGetObjectCount != NULL, "both exports found");
    if (HostGetFactory == NULL || HostGetObjectCount == NULL)
    {
        /* The caller gets null and so has no handle to close; the reference is dropped here. After
           a null return neither export pointer may be called. */
        FreeLibrary(module);
        return NULL;
    }
    return module;
}

void HostCloseLibrary(HMODULE module)
{
    /* The export pointers keep their values, so they must not be called after this. */
    HostLine("FreeLibrary(NUVOEM.dll): ", FreeLibrary(module) ? "done" : "failed", NULL);
}
#endif

/* The process starts here: no C runtime runs before it. */
void __cdecl HostEntry(void)
{
    const int status = HostMain();
    /* g_failures is read after HostMain has returned, so a failed check turns even a status of 0
       into a failure. */
    HostLine(status == 0 && g_failures == 0 ? "end: passed" : "end: FAILED", NULL, NULL);
    ExitProcess(status == 0 && g_failures == 0 ? 0u : 1u);
}
