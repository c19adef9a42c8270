// Every call NUVOEM.dll makes to the platform, through a wrapper: its
// import address table is rewritten, and the functions it finds with
// GetProcAddress are handed out as wrappers too. Each wrapper counts its
// calls; a failable one fails the one call it is armed for, in one of two
// flavours. Release calls and calls that cannot fail are only counted,
// and the acquire/release pairs keep balances for the leak check.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace Faults
{
// Strict: the failure value, outputs untouched, a plausible last error.
// Realistic: what the function gives when it fails on a real system
// (an empty string, the default copied, ERROR_SHARING_VIOLATION, ...).
enum class Flavour
{
    Strict,
    Realistic,
};

// What the library holds at a moment, by what it acquired through the
// wrappers less what it gave back.
enum Balance
{
    kCrtBlocks,
    kHeapBlocks,
    kStrings,     // BSTRs
    kModules,     // references on libraries
    kKernelHandles,
    kStreams,     // C runtime files
    kComInits,
    kBalanceCount,
};

struct ImportInfo
{
    std::string name;
    bool failable;
};

// Rewrites module's import table. Once per process.
bool Install(HMODULE module);

// Every wrapped function met so far (imports, then run-time lookups in
// the order first found); indexes stay valid.
std::vector<ImportInfo> Imports();
std::vector<unsigned> Counts();
void ResetCounts();

// Fails call `call` (0-based, counted from the last ResetCounts) of
// import `index`; every other call passes.
void Arm(std::size_t index, unsigned call, Flavour flavour);
void Disarm();
// Whether the armed call came, and the failure it gave as an HRESULT
// (the HRESULT itself, or the last error set).
bool Fired();
HRESULT InjectedResult();

std::vector<long> Balances();

// The raw SMBIOS data GetSystemFirmwareTable('RSMB') hands the library.
void SetFirmwareTable(std::vector<unsigned char> bytes);

// An index that is no import, for failures injected elsewhere (the fake
// WMI provider): counted and armed like the others.
std::size_t AddPseudoImport(const char* name);
void CountPseudoCalls(std::size_t index, unsigned calls);
// Whether the first call of the pseudo import is the one armed; if so it
// counts as fired with this failure (per flavour).
bool PseudoCallFails(std::size_t index, HRESULT strictFailure, HRESULT realisticFailure);
} // namespace Faults
