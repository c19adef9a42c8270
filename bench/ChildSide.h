// One side of a warm pair that runs in a child process of its own
// (bench/warm/NoneHost.cpp): started with pipes on its standard input and
// output, asked for one sample at a time.
#pragma once

#include "KernelHandle.h"

#include <string>

class CChildSide
{
public:
    // Starts commandLine and reads its "ready" line. The child's complaints
    // reach this process's standard error.
    explicit CChildSide(const std::wstring& commandLine);
    // Closes the child's input, so that it ends, and waits for it.
    ~CChildSide();
    CChildSide(const CChildSide&) = delete;
    CChildSide& operator=(const CChildSide&) = delete;

    // Empty while the child answers; else what went wrong, first failure only.
    const std::string& Error() const { return m_error; }
    // What the first call left in the buffer, as the child printed it.
    const std::string& FirstTag() const { return m_firstTag; }

    // Makes `calls` calls in the child; returns the microseconds they took
    // there (0 once the child has failed) and adds the system libraries
    // loaded meanwhile to Loads().
    double Sample(int calls);
    long Loads() const { return m_loads; }

private:
    bool ReadLine(std::string& line);
    void Fail(const std::string& what);

    std::wstring m_commandLine;
    CKernelHandle m_process;
    CKernelHandle m_input;   // our end of the child's standard input
    CKernelHandle m_output;  // our end of the child's standard output
    std::string m_error;
    std::string m_firstTag;
    long m_loads = 0;
};
