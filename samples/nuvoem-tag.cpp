// nuvoem-tag: the sample host. Loads NUVOEM.dll exactly as any host does
// (LoadLibraryW, GetProcAddress, factory, object), says which maker the
// firmware names, asks the library for the vendor tag of each maker and
// prints the code, the maker, the result and the tag.
//
// Exit status: with no code, 0 when at least one maker's tag was found and
// 1 when none was; with codes (or --auto), 0 when every asked code
// succeeded and 1 otherwise; 2 for bad usage; 3 when the library cannot be
// loaded, lacks its exports or gives no OEM information object.
//
// The command line is TagOptions', the text and JSON written TagOutput's,
// the calls into the library TagCalls'.
#include "TagCalls.h"
#include "TagOptions.h"
#include "TagOutput.h"

#include <cstdio>

using namespace NuvoemTag;

namespace
{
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

    Asked asked;
    LibraryError failure;
    if (!AskLibrary(options, &asked, &failure))
    {
        return LibraryFailed(options, failure);
    }
    if (options.autoCode && asked.answers.empty())
    {
        PrintError("--auto: the firmware names no maker the library has a code for");
    }

    if (options.json)
    {
        PrintJson(options.dllPath, asked.versionRead ? asked.libraryVersion.c_str() : nullptr, &asked.firmware,
                  asked.answers, nullptr);
    }
    else
    {
        PrintTable(asked.firmware, asked.answers);
    }
    return ExitStatus(options, asked.answers);
}
