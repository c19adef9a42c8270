#!/usr/bin/env bash
# Builds NUVOEM.dll and its PDB again from scratch in the same build tree and
# fails unless the bytes are the same: no time stamp, no random GUID, no
# build path in what ships.
set -euo pipefail
build_dir="$1"
dll="$2"
saved="$build_dir/reproducible-check"

rm -rf "$saved"
mkdir -p "$saved"
pdb="$(dirname "$dll")/NUVOEM.pdb"
cp "$dll" "$saved/first.dll"
[ -f "$pdb" ] && cp "$pdb" "$saved/first.pdb"

# Everything the DLL is made of is built anew: its objects, those of the
# library's layers, the resource, the DLL and the PDB.
find "$build_dir/CMakeFiles/NUVOEM.dir" "$build_dir"/CMakeFiles/nuvoem_{support,framework,oeminfo,vendors,stack_guard}.dir \
     \( -name '*.obj' -o -name '*.res' \) -delete
rm -f "$dll" "$pdb"
cmake --build "$build_dir" --target NUVOEM >"$saved/build.log" 2>&1 || { cat "$saved/build.log"; exit 1; }

status=0
cmp "$saved/first.dll" "$dll" || { echo "NUVOEM.dll differs after a rebuild"; status=1; }
if [ -f "$saved/first.pdb" ]; then
    cmp "$saved/first.pdb" "$pdb" || { echo "NUVOEM.pdb differs after a rebuild"; status=1; }
fi
[ $status -eq 0 ] && echo "NUVOEM.dll ($(stat -c %s "$dll") bytes) and its PDB are the same after a rebuild"
exit $status
