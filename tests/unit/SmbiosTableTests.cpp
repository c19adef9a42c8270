// The SMBIOS parser against hand-made tables, each placed so that its last
// byte lies just before a PAGE_NOACCESS page, and against many thousands of
// mutated tables. Both run in a child process: a read past the table
// faults there and fails the test here.
#include "SmbiosTable.h"
#include "support/ChildProcess.h"
#include "support/GuardedBytes.h"
#include "unit/SmbiosBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

namespace
{
using namespace SmbiosBuilder;

// Checks FindSmbiosManufacturer on a list of hand-made tables and on randomly damaged ones. The
// parser runs in child processes started by RunChildCase, on bytes that CGuardedBytes puts right
// before a page that cannot be read. g_current holds the row or run being tried; a wrong result or
// a fault ends the child with an exit code that contains this index, and Outcome turns the code
// back into words in the parent. ParserCases must therefore give the same rows in the same order
// in both processes. A row's manufacturer is null unless S_OK is expected.
struct ParserCase
{
    const char* name;
    Bytes raw;
    HRESULT expected;
    const char* manufacturer;  // on S_OK, as the table has it
};

Bytes TableOfOneMebibyte()
{
    // A baseboard name, then one OEM structure whose one string fills the
    // table to exactly kMaxSmbiosTableBytes.
    Bytes table = Maker(2, "HP");
    // Takes off the second structure's 4 header bytes and 2 NULs, one for the string and one for
    // the end of the set. The baseboard structure is 12 bytes (4 header, 4 formatted, "HP" with
    // its NUL, the closing NUL), so the filler is 18 characters less than the limit.
    const size_t filler = kMaxSmbiosTableBytes - table.size() - 4 - 2;
    return Raw({table, Structure(0x80, {}, {std::string(filler, 'x')})});
}

std::vector<ParserCase> ParserCases()
{
    const Bytes dell = Maker(1, "Dell Inc.");
    const Bytes board = Maker(2, "Board Maker");
    const Bytes chassis = Maker(3, "Chassis Maker");
    Bytes runsPast = Maker(2, "HP");
    // The structure has 12 bytes and now claims a length of 13, one byte past the end of a table
    // that holds nothing else.
    runsPast[1] = static_cast<uint8_t>(runsPast.size() + 1);
    Bytes trailingGarbage = Raw({dell, EndOfTable()});
    // Appended after Raw has written the table length, so the header does not count these three
    // bytes, although they belong to the size given to the parser.
    Append(trailingGarbage, {0x01, 0x02, 0xFF});
    Bytes oneMebibyteAndOne = TableOfOneMebibyte();
    oneMebibyteAndOne.push_back(0);
    // The header must claim the extra byte as well; otherwise the parser would see a table of the
    // allowed size with one byte after it, and the row would test something else.
    const uint32_t overCap = kMaxSmbiosTableBytes + 1;
    std::memcpy(&oneMebibyteAndOne[4], &overCap, sizeof(overCap));

    // A System name wins wherever it stands, and this explains the two rows on malformed data:
    // after a System name the walk can stop, so the damage behind it is not seen, while after a
    // baseboard name it must go on looking for a System structure and meets the damage. A chassis
    // name counts only when neither of the others gives one.
    return {
        {"System Information names the maker", Raw({dell, board, chassis, EndOfTable()}), S_OK, "Dell Inc."},
        {"Wine without DMI files names none", WineWithoutDmi(), NUVOEM_E_NO_MAKER, nullptr},
        {"no System name: the baseboard's", Raw({Named(1, 0, {"Product"}), board, chassis}), S_OK, "Board Maker"},
        {"no System or baseboard name: the chassis'", Raw({Named(2, 0, {}), chassis}), S_OK, "Chassis Maker"},
        {"System after baseboard still wins", Raw({board, chassis, dell}), S_OK, "Dell Inc."},
        {"the second string", Raw({Named(1, 2, {"Product", "Gateway"})}), S_OK, "Gateway"},
        {"blanks kept as written", Raw({Maker(1, " \tIntel Corporation  ")}), S_OK, " \tIntel Corporation  "},
        {"blank-only System name falls back", Raw({Maker(1, "   "), board}), S_OK, "Board Maker"},
        {"string number past the strings names none", Raw({Named(1, 3, {"A", "B"}), board}), S_OK, "Board Maker"},
        {"string number past an empty set", Raw({Named(1, 1, {})}), NUVOEM_E_NO_MAKER, nullptr},
        {"System too short for the field", Raw({Structure(1, {}, {"Dell Inc."}), board}), S_OK, "Board Maker"},
        {"first System naming one wins", Raw({Named(1, 0, {}), Maker(1, "Second")}), S_OK, "Second"},
        {"other types are not asked", Raw({Maker(4, "CPU Maker"), Maker(17, "RAM Maker")}), NUVOEM_E_NO_MAKER, nullptr},
        {"empty table", Raw(Bytes{}), NUVOEM_E_NO_MAKER, nullptr},
        {"only the end-of-table structure", Raw({EndOfTable()}), NUVOEM_E_NO_MAKER, nullptr},
        {"the walk ends at end-of-table", Raw({EndOfTable(), dell}), NUVOEM_E_NO_MAKER, nullptr},
        {"bytes after end-of-table are not read", Raw(Concat({board, EndOfTable(), {0x01, 0x02}})), S_OK, "Board Maker"},
        {"bytes past the claimed length are not read", trailingGarbage, S_OK, "Dell Inc."},
        {"fewer bytes than a header end the walk", Raw(Concat({board, {0x01, 0x1B, 0x00}})), S_OK, "Board Maker"},
        {"no raw data", Bytes{}, NUVOEM_E_BAD_SMBIOS, nullptr},
        {"raw data shorter than its header", Bytes{0, 3, 4, 0, 0, 0, 0}, NUVOEM_E_BAD_SMBIOS, nullptr},
        {"length claims a byte more than returned", RawWithLength(static_cast<uint32_t>(dell.size() + 1), dell), NUVOEM_E_BAD_SMBIOS, nullptr},
        {"length claims 4 GiB", RawWithLength(0xFFFFFFFFu, dell), NUVOEM_E_BAD_SMBIOS, nullptr},
        {"a table of 1 MiB is read to its end", TableOfOneMebibyte(), S_OK, "HP"},
        {"a table over 1 MiB is refused", oneMebibyteAndOne, NUVOEM_E_BAD_SMBIOS, nullptr},
        {"structure length under its header", Raw(Concat({{0x02, 0x03, 0x00, 0x00}, {0, 0}})), NUVOEM_E_BAD_SMBIOS, nullptr},
        {"structure length of 0", Raw(Concat({{0x00, 0x00, 0x00, 0x00, 0x00, 0x00}})), NUVOEM_E_BAD_SMBIOS, nullptr},
        {"structure runs past the table", Raw({runsPast}), NUVOEM_E_BAD_SMBIOS, nullptr},
        {"formatted area ends at the table's end", Raw(Bytes{0x01, 0x08, 0x00, 0x00, 0x01, 0, 0, 0}), NUVOEM_E_BAD_SMBIOS, nullptr},
        {"strings without the double NUL", Raw(Bytes{0x01, 0x05, 0x00, 0x00, 0x01, 'D', 'e', 'l', 'l', 0}), NUVOEM_E_BAD_SMBIOS, nullptr},
        {"string set of one NUL", Raw(Bytes{0x01, 0x05, 0x00, 0x00, 0x01, 0}), NUVOEM_E_BAD_SMBIOS, nullptr},
        {"string without its NUL", Raw(Bytes{0x01, 0x05, 0x00, 0x00, 0x01, 'D', 'e', 'l', 'l'}), NUVOEM_E_BAD_SMBIOS, nullptr},
        {"malformed after the System name is not read", Raw(Concat({dell, {0x02, 0x02}})), S_OK, "Dell Inc."},
        {"malformed after a baseboard name", Raw(Concat({board, {0x03, 0xFF, 0x00, 0x00, 0, 0}})), NUVOEM_E_BAD_SMBIOS, nullptr},
    };
}

// The child cases report the index of the row or run they stopped at:
// kMismatch + index for a wrong result, kFault + index for a fault.
constexpr int kMismatch = 0x10000000;
// Both bases lie far from the small codes 1 and 2 that the child cases return for other troubles,
// and are 0x10000000 apart, so an index cannot carry one range into the other.
constexpr int kFault = 0x20000000;
// Global because the exception filter is given no argument that could carry the index.
int g_current = 0;

// Ends the process from inside the filter, so the exit code is the index and not the exception's
// own code: a fault at row 5 gives 0x20000005.
LONG WINAPI ExitWithCurrentIndex(EXCEPTION_POINTERS*)
{
    ExitProcess(kFault + g_current);
}

// A damaged table has no expected answer to compare with, so this checks what must hold for
// whatever comes back. The two failures are accepted as they are; S_OK needs a text that is not
// empty, lies inside raw, has no NUL in it and is more than blanks.
bool IsDefined(HRESULT hr, const CSmbiosText& text, const uint8_t* raw, size_t size)
{
    if (hr == NUVOEM_E_NO_MAKER || hr == NUVOEM_E_BAD_SMBIOS)
    {
        return true;
    }
    // The range is checked before the loop below reads through text.bytes; a pointer outside raw
    // is turned down without being followed.
    if (hr != S_OK || text.length == 0 || text.bytes < raw || text.bytes + text.length > raw + size)
    {
        return false;
    }
    bool blank = true;
    for (size_t i = 0; i < text.length; ++i)
    {
        if (text.bytes[i] == 0)
        {
            return false;
        }
        // Stays true only while spaces and tabs are met: " \t" ends as blank, " H" does not.
        blank = blank && (text.bytes[i] == ' ' || text.bytes[i] == '\t');
    }
    return !blank;
}

NUVOEM_CHILD_CASE(SmbiosCasesAgainstAGuardPage)
{
    SetUnhandledExceptionFilter(&ExitWithCurrentIndex);
    const std::vector<ParserCase> cases = ParserCases();
    // Room for the largest row, the table one byte over the limit with its header.
    CGuardedBytes guarded(kSmbiosRawHeaderBytes + kMaxSmbiosTableBytes + 1);
    if (!guarded.IsValid())
    {
        return 1;
    }
    for (g_current = 0; g_current < static_cast<int>(cases.size()); ++g_current)
    {
        const ParserCase& c = cases[g_current];
        const uint8_t* const raw = guarded.Place(c.raw.data(), c.raw.size());
        // A marker that cannot be a real result. On failure the parser must leave the pointer as
        // it was, and the comparison below looks for this value.
        CSmbiosText text = {reinterpret_cast<const uint8_t*>(1), 1};
        const HRESULT hr = FindSmbiosManufacturer(raw, c.raw.size(), &text);
        // On S_OK the text is built from its length, so a length that is off by one fails even if
        // the pointer is right. On failure c.manufacturer is not touched, since it is null there.
        const bool right = hr == c.expected
            && (hr == S_OK ? std::string(reinterpret_cast<const char*>(text.bytes), text.length) == c.manufacturer
                           : text.bytes == reinterpret_cast<const uint8_t*>(1));
        if (!right)
        {
            std::fprintf(stderr, "%s: result 0x%08lX\n", c.name, static_cast<unsigned long>(hr));
            return kMismatch + g_current;
        }
    }
    return 0;
}

// Turns a child's exit code into a message: 0x10000001 with the parser rows gives "wrong result at
// case Wine without DMI files names none". An index without a name is printed as a number, which
// is how the mutation runs use it. A code in neither range, such as 1 for guarded memory that
// could not be set up, is shown as it is.
std::string Outcome(DWORD code, const char* what, const std::vector<std::string>& names)
{
    const auto name = [&](DWORD index) {
        return index < names.size() ? names[index] : std::to_string(index);
    };
    if (code >= static_cast<DWORD>(kFault) && code < static_cast<DWORD>(kFault) + 0x1000000)
    {
        return std::string("read past the table (fault) at ") + what + " " + name(code - kFault);
    }
    if (code >= static_cast<DWORD>(kMismatch) && code < static_cast<DWORD>(kMismatch) + 0x1000000)
    {
        return std::string("wrong result at ") + what + " " + name(code - kMismatch);
    }
    return "child exit code " + std::to_string(code);
}

TEST(SmbiosTable, HandMadeTablesAgainstAGuardPage)
{
    std::vector<std::string> names;
    // The parent builds the rows only for their names; the parsing is done in the child.
    for (const ParserCase& c : ParserCases())
    {
        names.push_back(c.name);
    }
    const DWORD code = RunChildCase("SmbiosCasesAgainstAGuardPage");
    EXPECT_EQ(0u, code) << Outcome(code, "case", names);
}

// Installs no exception filter, unlike the other child cases, so the process ends with the access
// violation code itself. With 8 bytes placed, raw[8] is the first byte of the unreadable page.
NUVOEM_CHILD_CASE(ReadsOneBytePastTheGuard)
{
    CGuardedBytes guarded(16);
    const uint8_t* const raw = guarded.Place("12345678", 8);
    return raw[8];
}

TEST(SmbiosTable, TheGuardPageCatchesAReadPastTheTable)
{
    // Shows that the guard works at all; without this, the other tests could pass while reading
    // too far.
    EXPECT_EQ(static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION), RunChildCase("ReadsOneBytePastTheGuard"));
}

// A fixed seed makes the same tables on each run, so a run number in a failure message leads back
// to its table.
constexpr uint32_t kMutationSeed = 20261224;
constexpr int kMutationRuns = 50000;

// One of the ways a table goes wrong, applied to raw at random.
void Mutate(Bytes& raw, std::mt19937& random)
{
    // Gives 0 to n - 1, and 0 for n == 0, where the remainder would divide by zero. An empty
    // vector has no element 0 either, so the cases that index raw check for that first.
    const auto below = [&](size_t n) { return n == 0 ? 0 : static_cast<size_t>(random() % n); };
    static const uint8_t kTelling[] = {0, 1, 2, 3, 4, 5, 0x7F, 0x80, 0xFE, 0xFF};
    switch (random() % 8)
    {
    case 0:
        if (!raw.empty()) raw[below(raw.size())] = static_cast<uint8_t>(random());
        break;
    case 1:
        // Drawn from the short list, so these values turn up far more often than the 1 in 256 of a
        // random byte.
        if (!raw.empty()) raw[below(raw.size())] = kTelling[below(sizeof(kTelling))];
        break;
    case 2:
        if (!raw.empty()) raw[below(raw.size())] = 0;
        break;
    case 3:
        // The new size may be anything from 0 to the present one, so the header can be cut short
        // or vanish too.
        raw.resize(below(raw.size() + 1));
        break;
    case 4:
        for (size_t n = below(16); n > 0; --n) raw.push_back(static_cast<uint8_t>(random()));
        break;
    case 5:
        // The table length sits in bytes 4 to 7. With 108 bytes of raw data the near variant gives
        // 100 + (0 to 8) - 4, so 96 to 104 around the true 100.
        if (raw.size() >= 8)
        {
            // A table length near the real one, or anything at all.
            uint32_t length = random() % 2 ? static_cast<uint32_t>(raw.size() - 8 + below(9)) - 4
                                           : static_cast<uint32_t>(random());
            std::memcpy(&raw[4], &length, sizeof(length));
        }
        break;
    case 6:
        if (!raw.empty())
        {
            const size_t from = below(raw.size());
            const size_t count = below(raw.size() - from + 1);
            // Copied out first, because a vector may not insert a range of its own elements into
            // itself.
            const Bytes slice(raw.begin() + from, raw.begin() + from + count);
            raw.insert(raw.begin() + below(raw.size() + 1), slice.begin(), slice.end());
        }
        break;
    default:
        if (!raw.empty()) raw.erase(raw.begin() + below(raw.size()));
        break;
    }
}

// The undamaged seeds give no maker, "Dell Inc." from System, "HP" from the baseboard and
// "Gateway" from the chassis, so the damage starts from each level of the search.
std::vector<Bytes> MutationSeeds()
{
    return {
        WineWithoutDmi(),
        Raw({Structure(0, Bytes(20, 0), {"Vendor", "1.0", "01/01/2020"}),
             Named(1, 1, {"Dell Inc.", "OptiPlex", "A01", "SERIAL"}), Maker(2, "Dell Inc."),
             Maker(3, "Dell Inc."), EndOfTable()}),
        Raw({Named(2, 2, {"x", "HP"}), Named(3, 1, {"Hewlett-Packard"})}),
        Raw({Named(1, 0, {}), Maker(3, "Gateway")}),
    };
}

NUVOEM_CHILD_CASE(SmbiosMutatedTables)
{
    SetUnhandledExceptionFilter(&ExitWithCurrentIndex);
    CGuardedBytes guarded(64 * 1024);
    if (!guarded.IsValid())
    {
        return 1;
    }
    const std::vector<Bytes> seeds = MutationSeeds();
    std::mt19937 random(kMutationSeed);
    int named = 0;
    int none = 0;
    int malformed = 0;
    for (g_current = 0; g_current < kMutationRuns; ++g_current)
    {
        // A copy, so that the damage of one run does not carry over into the next; one to six
        // mutations follow.
        Bytes raw = seeds[random() % seeds.size()];
        for (int n = 1 + random() % 6; n > 0; --n)
        {
            Mutate(raw, random);
        }
        // Mutations can lengthen the data, and Place must not be given more than the guarded
        // memory holds.
        if (raw.size() > guarded.Capacity())
        {
            raw.resize(guarded.Capacity());
        }
        const uint8_t* const placed = guarded.Place(raw.data(), raw.size());
        CSmbiosText text = {};
        const HRESULT hr = FindSmbiosManufacturer(placed, raw.size(), &text);
        // The same bytes are parsed twice. Result, pointer and length must agree, which would fail
        // if the answer depended on anything besides the table.
        CSmbiosText again = {};
        if (!IsDefined(hr, text, placed, raw.size())
            || FindSmbiosManufacturer(placed, raw.size(), &again) != hr
            || (hr == S_OK && (again.bytes != text.bytes || again.length != text.length)))
        {
            return kMismatch + g_current;
        }
        (hr == S_OK ? named : hr == NUVOEM_E_NO_MAKER ? none : malformed) += 1;
    }
    // The split shows how well the mutations spread. If one of the three counts is 0 the child
    // returns 2, which the parent reports as a plain exit code.
    std::printf("named %d, none named %d, malformed %d\n", named, none, malformed);
    // A run that never reaches one of the outcomes tests less than it seems.
    return named > 0 && none > 0 && malformed > 0 ? 0 : 2;
}

TEST(SmbiosTable, MutatedTablesNeverReadPastAndAlwaysGiveADefinedResult)
{
    std::printf("mutation seed %u, %d runs\n", kMutationSeed, kMutationRuns);
    const DWORD code = RunChildCase("SmbiosMutatedTables");
    // No names are passed, so Outcome gives the run's number, and the seed is printed beside it.
    EXPECT_EQ(0u, code) << Outcome(code, "run", {}) << " (seed " << kMutationSeed << ")";
}
} // namespace
