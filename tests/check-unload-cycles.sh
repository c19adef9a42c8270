#!/usr/bin/env bash
# Loads, uses, releases and unloads NUVOEM.dll over and over, through every
# vendor path, and fails unless the process keeps its TLS slots, handles and
# heap flat. Each run asks all four codes; the runs differ in what the
# makers left on the machine: nothing; the maker files; the files and HP's
# brand library failing, so that the OEM information library answers; the
# brand library answering. Then the runtime probe, a DLL built with the same
# runtime pieces, throws and catches in every cycle, which NUVOEM.dll's
# expected paths never do.
set -uo pipefail
cycle_exe="$1"    # nuvoem_cycle.exe, in a folder of its own
dll="$2"          # NUVOEM.dll under test
fakes="$3"        # the build's fake maker libraries
examples="$4"     # samples/example-files
probe="$5"        # the runtime probe DLL
cycles="${NUVOEM_CYCLES:-200}"

here=$(dirname "$cycle_exe")
dll_win=$(winepath -w "$dll" 2>/dev/null)

. "$(dirname "$0")/../tools/wine-prefix.sh"
remove_files() {
    nuvoem_remove_maker_files
    rm -f "$here/hpqnt.dll" "$here/OEMINFO.dll"
}

failures=0
run() {  # run NAME
    local out
    out=$(wine "$cycle_exe" --dll "$dll_win" --cycles "$cycles" 001 002 016 006 </dev/null 2>&1)
    if [ $? -ne 0 ]; then
        echo "FAILED $1:"; printf '%s\n' "$out"; failures=$((failures + 1))
    else
        echo "ok $1: $(printf '%s\n' "$out" | head -1)"
    fi
}

trap remove_files EXIT
remove_files
run "no maker files"
nuvoem_lay_maker_files "$examples"
run "maker files"
cp "$fakes/fake-hpqnt.dll" "$here/hpqnt.dll"
cp "$fakes/fake-oeminfo.dll" "$here/OEMINFO.dll"
NUVOEM_FAKE_VENDOR_TAG="1 4F454D2D54414700" run "brand library fails, OEM information library answers"
NUVOEM_FAKE_BRAND="0 2" run "brand library answers"

out=$(wine "$cycle_exe" --dll "$(winepath -w "$probe" 2>/dev/null)" --cycles "$cycles" --probe </dev/null 2>&1)
if [ $? -ne 0 ]; then
    echo "FAILED runtime probe:"; printf '%s\n' "$out"; failures=$((failures + 1))
else
    echo "ok runtime probe, three nested exceptions a cycle: $(printf '%s\n' "$out" | tail -1)"
fi
exit $failures
