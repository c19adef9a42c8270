#!/usr/bin/env bash
# GetSystemMaker's real path end to end. Wine builds the SMBIOS table it
# hands over from the Linux host's /sys/class/dmi/id (sys_vendor for the
# System structure, board_vendor for the Baseboard, chassis_vendor for the
# Chassis). Inside a private mount namespace a tmpfs over /sys/class holds
# the DMI files of each case; a Wine prefix (a copy of the clone's template)
# and wineserver of its own run in there, apart from the persistent
# wineserver of the other tests.
# Exit status 77 (ctest: skipped) where a namespace cannot be had.
set -uo pipefail
probe="$1"
tool="$2"
source_dir="$3"
prefix="$4"
skipped=77

if [ -z "${NUVOEM_IN_DMI_NAMESPACE:-}" ]; then
    if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
        echo "skipped: a private mount namespace (unshare -m, as root) is not permitted here"
        exit $skipped
    fi
    # The clone's Wine template boots out here, on the host's own DMI files.
    . "$source_dir/tools/wine-prefix.sh"
    nuvoem_wine_template >/dev/null || exit 1
    NUVOEM_IN_DMI_NAMESPACE=1 exec unshare -m --propagation private bash "$0" "$@"
fi
if ! mount -t tmpfs nuvoem-dmi /sys/class; then
    echo "skipped: cannot mount a tmpfs over /sys/class"
    exit $skipped
fi

. "$source_dir/tools/wine-prefix.sh"
nuvoem_wine_boot "$prefix" || exit 1
trap nuvoem_wine_stop EXIT
trap 'exit 1' INT TERM

dmi=/sys/class/dmi/id
failures=0

# dmi SYS_VENDOR BOARD_VENDOR CHASSIS_VENDOR: lays the files that are not
# empty; with no argument at all, no DMI folder.
dmi() {
    rm -rf /sys/class/dmi
    [ $# -eq 0 ] && return
    mkdir -p "$dmi"
    [ -n "$1" ] && printf '%s\n' "$1" >"$dmi/sys_vendor"
    [ -n "$2" ] && printf '%s\n' "$2" >"$dmi/board_vendor"
    [ -n "$3" ] && printf '%s\n' "$3" >"$dmi/chassis_vendor"
    return 0
}

report() {  # report NAME OK OUTPUT
    if [ "$2" = 0 ]; then
        echo "ok $1"
    else
        echo "FAILED $1, output:"; printf '%s\n' "$3"
        failures=$((failures + 1))
    fi
}

# probe_case NAME EXPECTED-LINE SYS BOARD CHASSIS (no files at all without SYS)
probe_case() {
    local name="$1" expected="$2"; shift 2
    dmi "$@"
    local out
    out=$(wine "$probe" </dev/null 2>&1 | tr -d '\r')
    [ "$out" = "$expected" ]
    report "$name" $? "$out (expected $expected)"
}

probe_case "no DMI files: no maker named"  "0x80040201||"
probe_case "Dell"                          "0x00000000|001|Dell Inc."                 "Dell Inc." "" ""
probe_case "Dell, its old name"            "0x00000000|001|Dell Computer Corporation" "Dell Computer Corporation" "" ""
probe_case "HP"                            "0x00000000|002|Hewlett-Packard"           "Hewlett-Packard" "" ""
probe_case "Gateway"                       "0x00000000|016|Gateway"                   "Gateway" "" ""
probe_case "Intel"                         "0x00000000|006|Intel Corporation"         "Intel Corporation" "" ""
probe_case "a maker without a code"        "0x00040200||Acme Computers"               "Acme Computers" "" ""
probe_case "System before Baseboard"       "0x00000000|001|Dell Inc."                 "Dell Inc." "Intel Corporation" "HP"
probe_case "Baseboard without System"      "0x00000000|002|HP"                        "" "HP" "Gateway"
probe_case "Chassis alone"                 "0x00000000|006|Intel Corp."               "" "" "Intel Corp."
probe_case "DMI files naming no vendor"    "0x80040201||"                             "" "" ""

# The sample host: its maker line, and --auto asking that maker only.
dmi "Gateway" "" ""
out=$(wine "$tool" --auto </dev/null 2>&1 | tr -d '\r'); rc=$?
[ "$rc" = 0 ] && [ "$out" = 'firmware names "Gateway": vendor code 016 (Gateway)
016  Gateway  0x00000000 S_OK' ]
report "nuvoem-tag --auto asks the firmware's maker only" $? "status $rc: $out"

dmi "Dell Inc." "" ""
out=$(wine "$tool" --json --auto </dev/null 2>/dev/null | tr -d '\r')
printf '%s' "$out" | python3 -c '
import json, sys
d = json.loads(sys.stdin.read())
ok = d["firmware"]["vendor_code"] == "001" and d["firmware"]["manufacturer"] == "Dell Inc." \
     and [r["code"] for r in d["results"]] == ["001"]
sys.exit(0 if ok else 1)'
report "nuvoem-tag --json --auto names the maker" $? "$out"

dmi "Acme Computers" "" ""
out=$(wine "$tool" --auto </dev/null 2>&1 | tr -d '\r'); rc=$?
[ "$rc" = 1 ] && printf '%s' "$out" | grep -q '^firmware names "Acme Computers": no vendor code for this maker (0x00040200 NUVOEM_S_UNKNOWN_MAKER)$'
report "nuvoem-tag --auto on a maker without a code" $? "status $rc: $out"

exit $failures
