/*
 * Turns the command line into an Options, or into an exit status when the run is to end at once. A
 * first pass looks just for --json, a second reads the arguments in order, and then the rules
 * between options are checked. Defaults are filled in last, so after a return of -1 dllPath is not
 * empty and, unless autoCode is set, there is at least one code.
 */
#include "TagOptions.h"

#include "TagOutput.h"

#include <cstdio>
#include <cwchar>

namespace NuvoemTag
{
namespace
{
// The makers and exit statuses are spelled out by hand here, so a change to kMakers or to the
// kExit constants needs one in this text too.
const char kUsage[] =
    "usage: nuvoem-tag [--json] [--explain] [--dll PATH] [--auto | CODE ...]\n"
    "       nuvoem-tag --version [--json] [--dll PATH]\n"
    "\n"
    "Says which maker built this computer, as the firmware's SMBIOS table\n"
    "names it, then asks NUVOEM.dll for the vendor tag of each vendor CODE\n"
    "(three digits), of the firmware's maker only (--auto), or of every\n"
    "maker it knows when neither is given:\n"
    "  001 Dell, 002 HP, 016 Gateway, 006 Intel.\n"
    "\n"
    "  --auto      ask only the code of the maker the firmware names\n"
    "  --explain   also say, for each code, every source its reader tried\n"
    "              and what each answered: why a PC has no tag\n"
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

std::wstring DefaultDllPath()
{
    // Beside this program, never through the search path.
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, length);
    // Keeps everything up to and including the last separator: C:\Tools\nuvoem-tag.exe has it at
    // index 8, so nine characters stay, C:\Tools\.
    path.resize(path.find_last_of(L"\\/") + 1);
    return path + L"NUVOEM.dll";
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

} // namespace

// The exit statuses start at 0, so -1 cannot be mistaken for one; wmain ends the run on any value
// from 0 up, which includes kExitOk after --help.
int ParseOptions(int argc, wchar_t** argv, Options* options)
{
    // --json decides the form of every message, so it counts wherever it is.
    for (int i = 1; i < argc; ++i)
    {
        // With --bogus --json, the error about --bogus is thus already written as JSON, though the
        // second pass meets --bogus first.
        options->json = options->json || std::wcscmp(argv[i], L"--json") == 0;
    }
    for (int i = 1; i < argc; ++i)
    {
        const std::wstring arg = argv[i];
        // Ends the run where it stands: --auto 001 --help prints the text, as the rules between
        // options are checked later, but an unknown option before --help is still an error.
        if (arg == L"--help" || arg == L"-h" || arg == L"/?")
        {
            std::fputs(kUsage, stdout);
            return kExitOk;
        }
        // Handled by the first pass; the empty branch keeps it from being refused below as an
        // unknown option.
        if (arg == L"--json")
        {
        }
        else if (arg == L"--auto")
        {
            options->autoCode = true;
        }
        else if (arg == L"--explain")
        {
            options->explain = true;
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
            // Steps over the path, so it is not read again as an option or a code. If --dll is
            // repeated, the last one counts.
            options->dllPath = argv[++i];
        }
        else if (arg.size() > 1 && arg[0] == L'-')
        {
            return UsageError(*options, "unknown option '" + ToUtf8(arg) + "' (see --help)");
        }
        else
        {
            // Codes are not checked for form, and repeats are kept, so a code given twice is asked
            // twice. A lone - also lands here.
            options->codes.push_back(arg);
            // Kept apart from codes, which the defaults and --auto fill as well; ExitStatus needs
            // to know whether the user named the codes.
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
    if (options->version && options->explain)
    {
        return UsageError(*options, "--version takes no --explain");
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
} // namespace NuvoemTag
