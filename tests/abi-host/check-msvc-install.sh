#!/usr/bin/env bash
# Takes the installed tree as a Visual Studio project does: links the C host
# (compiled by clang in MSVC mode) against the installed lib/NUVOEM.lib, on
# x86 with /SAFESEH as Visual Studio links by default, and against an import
# library made from the installed lib/NUVOEM.def the way lib /def: makes
# one. Both must import the plain exports and give the MinGW host's
# transcript.
#
# On x86 the library made from the .def holds its decorated names as weak
# aliases, which lld-link 14 writes as objects not marked safe for SEH: that
# one links with /SAFESEH:NO only, and NUVOEM.lib is the one for /SAFESEH
# (the default of both link and lld-link on x86).
set -euo pipefail
build_dir="$1"
machine="$2"        # x86 or x64
lld_link="$3"
readobj="$4"
kernel32_lib="$5"
host_object="$6"    # host_c, compiled with HOST_BY_IMPORT
runtime_object="$7"
mingw_host="$8"     # the MinGW build of the same source
here="$(cd "$(dirname "$0")" && pwd)"
work="$build_dir/msvc-install-test"
prefix="$work/prefix"

rm -rf "$work"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null
for f in bin/NUVOEM.dll lib/NUVOEM.lib lib/libNUVOEM.dll.a lib/NUVOEM.def include/nuvoem.h; do
    [ -f "$prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done

# The symbols callers ask for and how each import is named: on x86 a
# __stdcall caller asks for _GetFactory@8, which must import "GetFactory".
if [ "$machine" = x86 ]; then
    expected="__imp__GetFactory@8 undecorate
__imp__GetObjectCount@0 undecorate"
    safeseh=/safeseh
    no_safeseh=/safeseh:no
else
    expected="__imp_GetFactory name
__imp_GetObjectCount name"
    safeseh=""
    no_safeseh=""
fi
imports=$("$readobj" --coff-imports "$prefix/lib/NUVOEM.lib" |
          awk '/Name type:/ {type=$3} /Symbol: __imp_/ {print $2, type}' | sort)
if [ "$imports" != "$expected" ]; then
    printf 'lib/NUVOEM.lib defines:\n%s\nexpected:\n%s\n' "$imports" "$expected"
    exit 1
fi

# lib /def:. llvm-lib before LLVM 15 takes no /def:; lld-link given a /def:
# and no input writes just the import library, as lib /def: does.
mkdir -p "$work/from-def"
"$lld_link" /nologo /machine:"$machine" /def:"$prefix/lib/NUVOEM.def" /out:"$work/from-def/NUVOEM.dll"
[ -f "$work/from-def/NUVOEM.lib" ] || { echo "no import library from lib/NUVOEM.def"; exit 1; }

hosts=()
link_host() {  # link_host NAME IMPORT_LIBRARY [LINK_OPTION]
    local exe="$prefix/bin/host_c_$1.exe" lib="$2" names
    shift 2
    "$lld_link" /nologo /nodefaultlib /entry:HostEntry /subsystem:console /machine:"$machine" "$@" \
        "$host_object" "$runtime_object" "$kernel32_lib" "$lib" /out:"$exe" ||
        { echo "linking against $lib failed"; exit 1; }
    names=$("$readobj" --coff-imports "$exe" |
            awk '/Name:/ {dll=tolower($2)} /Symbol:/ && dll == "nuvoem.dll" {print $2}' | sort | tr '\n' ' ')
    if [ "$names" != "GetFactory GetObjectCount " ]; then
        echo "$(basename "$exe") imports '$names' from NUVOEM.dll"
        exit 1
    fi
    echo "$(basename "$exe"): linked against $lib $*; imports $names"
    hosts+=("$exe")
}
link_host installed_lib "$prefix/lib/NUVOEM.lib" ${safeseh:+"$safeseh"}
link_host lib_def "$work/from-def/NUVOEM.lib" ${no_safeseh:+"$no_safeseh"}

bash "$here/check-transcripts.sh" "$work/transcripts" "$mingw_host" "${hosts[@]}"
