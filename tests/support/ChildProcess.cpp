/*
 * Runs named test cases in a second copy of this program and hands back their exit codes. Static
 * registrations fill a map before main; the parent starts itself with the case name in an option,
 * and the child's main finds that option and runs the mapped function. A fault in the child
 * becomes its exit code through the exception filter.
 */
#include "ChildProcess.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace
{
const char kChildOption[] = "--nuvoem-child=";

// A function-local static, so the map exists whichever source file's registrations are initialised
// first. Registering a name twice keeps the later function.
std::map<std::string, ChildCaseFunction>& Registry()
{
    static std::map<std::string, ChildCaseFunction> registry;
    return registry;
}

LONG WINAPI ExitWithExceptionCode(EXCEPTION_POINTERS* info)
{
    const DWORD code = info->ExceptionRecord->ExceptionCode;
    std::fprintf(stderr, "child case: unhandled exception 0x%08lX\n", static_cast<unsigned long>(code));
    std::fflush(stderr);
    ExitProcess(code);
}

struct HandleCloser
{
    HANDLE handle;
    ~HandleCloser()
    {
        if (handle != nullptr)
        {
            CloseHandle(handle);
        }
    }
};
} // namespace

ChildCaseRegistration::ChildCaseRegistration(const char* name, ChildCaseFunction function)
{
    Registry()[name] = function;
}

DWORD RunChildCase(const char* name)
{
    wchar_t self[MAX_PATH];
    if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0)
    {
        return ~0u;
    }
    std::wstring commandLine = L"\"";
    commandLine += self;
    // Must spell the same option as kChildOption, or the child would run the ordinary tests.
    commandLine += L"\" --nuvoem-child=";
    for (const char* c = name; *c != '\0'; ++c)
    {
        commandLine += static_cast<wchar_t>(*c);
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write to the command line, so it gets the string's own buffer.
    if (!CreateProcessW(self, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
    {
        return ~0u;
    }
    HandleCloser processHandle{process.hProcess};
    HandleCloser threadHandle{process.hThread};
    // Bounded, so that a child that hangs fails the test instead.
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
    {
        TerminateProcess(process.hProcess, WAIT_TIMEOUT);
        return WAIT_TIMEOUT;
    }
    DWORD exitCode = ~0u;
    GetExitCodeProcess(process.hProcess, &exitCode);
    return exitCode;
}

bool RunChildCaseFromCommandLine(int argc, char** argv, int* exitCode)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strncmp(argv[i], kChildOption, sizeof(kChildOption) - 1) != 0)
        {
            continue;
        }
        // The option has 15 characters besides its terminator, so "--nuvoem-child=Foo" looks up
        // "Foo".
        const auto found = Registry().find(argv[i] + sizeof(kChildOption) - 1);
        if (found == Registry().end())
        {
            *exitCode = 3;
            return true;
        }
        // Keeps system error dialogs from holding up an unattended child.
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        SetUnhandledExceptionFilter(&ExitWithExceptionCode);
        *exitCode = found->second();
        return true;
    }
    return false;
}
