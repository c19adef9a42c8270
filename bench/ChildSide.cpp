/*
 * Drives a child process through two pipes with a line protocol. The constructor starts the child
 * and takes its ready line, Sample sends a call count and reads back a time and a load count, and
 * closing the input tells the child to end. The first failure is kept in m_error, and from then on
 * Sample returns 0 without touching the pipes. Requests and answers alternate strictly, so one
 * object must not be sampled from two threads at once.
 */
#include "ChildSide.h"

#include <cstdio>
#include <cstdlib>

namespace
{
const char kReady[] = "ready ";
}

CChildSide::CChildSide(const std::wstring& commandLine) : m_commandLine(commandLine)
{
    SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
    CKernelHandle childInput;
    CKernelHandle childOutput;
    CKernelHandle childError;
    if (!CreatePipe(childInput.Receive(), m_input.Receive(), &inheritable, 0)
        || !CreatePipe(m_output.Receive(), childOutput.Receive(), &inheritable, 0)
        || !DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_ERROR_HANDLE), GetCurrentProcess(),
                            childError.Receive(), 0, TRUE, DUPLICATE_SAME_ACCESS))
    {
        Fail("cannot create the pipes");
        return;
    }
    // Our ends must not be inherited. A child holding a copy of its own input's write end would
    // never see that input close, and the destructor would wait forever.
    SetHandleInformation(m_input.Get(), HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(m_output.Get(), HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = childInput.Get();
    startup.hStdOutput = childOutput.Get();
    startup.hStdError = childError.Get();
    // CreateProcessW may modify the command line it is given, so it gets a writable copy.
    std::wstring mutableLine = commandLine;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, &mutableLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process))
    {
        char text[64];
        std::snprintf(text, sizeof(text), "cannot start, error %lu", GetLastError());
        Fail(text);
        return;
    }
    CloseHandle(process.hThread);
    *m_process.Receive() = process.hProcess;
    // Only the child holds its ends now: its exit ends our reads.
    childInput.Close();
    childOutput.Close();
    std::string line;
    // The sizeof counts the NUL, hence the minus one: six characters are compared, and "ready ABC"
    // leaves "ABC" as the first tag.
    if (!ReadLine(line) || line.compare(0, sizeof(kReady) - 1, kReady) != 0)
    {
        Fail("no ready line");
        return;
    }
    m_firstTag = line.substr(sizeof(kReady) - 1);
}

CChildSide::~CChildSide()
{
    // Must come before the wait, since the end of its input is what makes the child exit. After a
    // failed start there is no process to wait for.
    m_input.Close();
    if (m_process.Get() != nullptr)
    {
        WaitForSingleObject(m_process.Get(), INFINITE);
    }
}

double CChildSide::Sample(int calls)
{
    if (!m_error.empty())
    {
        return 0;
    }
    char request[32];
    const int length = std::snprintf(request, sizeof(request), "%d\n", calls);
    DWORD written = 0;
    std::string line;
    double us = 0;
    long loads = 0;
    // The answer must hold both numbers: "12.5 3" returns 12.5 and adds 3 to m_loads.
    if (!WriteFile(m_input.Get(), request, static_cast<DWORD>(length), &written, nullptr) || !ReadLine(line)
        || std::sscanf(line.c_str(), "%lf %ld", &us, &loads) != 2)
    {
        Fail("no answer to a sample");
        return 0;
    }
    m_loads += loads;
    return us;
}

bool CChildSide::ReadLine(std::string& line)
{
    line.clear();
    char c = 0;
    DWORD got = 0;
    // Reads one byte at a time so that nothing beyond the newline is taken from the next answer. A
    // closed pipe ends the loop and returns false, even after part of a line.
    while (ReadFile(m_output.Get(), &c, 1, &got, nullptr) && got == 1)
    {
        if (c == '\n')
        {
            return true;
        }
        if (c != '\r')
        {
            line += c;
        }
    }
    return false;
}

void CChildSide::Fail(const std::string& what)
{
    // Later failures usually follow from the first, so only that one is kept and printed.
    if (m_error.empty())
    {
        char command[256];
        std::snprintf(command, sizeof(command), "%ls", m_commandLine.c_str());
        m_error = std::string(command) + ": " + what;
        std::fprintf(stderr, "nuvoem_bench: %s\n", m_error.c_str());
    }
}
