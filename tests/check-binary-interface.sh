#!/usr/bin/env bash
# The shipped images as a host, an installer and a debugger meet them.
# NUVOEM.dll fails unless it
# - exports exactly GetFactory and GetObjectCount, by those plain names, as
#   two functions with ordinals 1 and 2 from ordinal base 1, as the export
#   directory itself says (its base and its two table sizes) and as a PE
#   reader lists its address table;
# - imports kernel32 and msvcrt only (the readers load the shell, user and
#   COM libraries themselves when they are called), and none of the
#   functions the runtime pieces replaced: no TLS slot (the exception state
#   lives in the DLL's PE TLS block), no CreateSemaphoreW (the runtime's
#   locks are SRW locks; x86's unwinder lock gets its semaphore through the
#   DLL's own import slot), no LoadLibraryA or GetModuleHandleA (GCC's
#   crtbegin.o, which looked up a shared libgcc, is not linked);
# - on x86, ends its unwind tables with the end marker the DLL registers
#   them up to: the records of the section run to a zero length at its very
#   end, and none before;
# NUVOEM.dll and nuvoem-tag.exe each fail unless it
# - keeps ASLR and NX (and high-entropy ASLR on x64), and on x86 states that
#   it registers no SEH handlers;
# - states Windows 7 (6.1) as its minimum, and the project's major.minor as
#   its image version, in the PE header;
# - has a time stamp other than 0 (a hash of its content), the same in its
#   debug records, and not the other image's;
# - carries a version resource with the project's four numbers;
# - carries no DWARF and no absolute build path, and names its PDB by file
#   name alone, whose GUID and age match its debug record (when a PDB was
#   made) and which holds no build path either.
# Through the PDB, GetFactory's address resolves to a file of the source
# tree, under the fixed root the debug information names the sources by.
set -euo pipefail
objdump="$1"
readobj="$2"
pdbutil="$3"
dll="$4"
architecture="$5"
build_dir="$6"
source_dir="$7"
tool="$8"        # nuvoem-tag.exe
version="$9"     # major.minor.patch.build
symbolizer="${10}"
debug_root='C:\nuvoem\'   # the fixed root, as cmake/NuvoemSettings.cmake sets it
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

names_build_path() {  # names_build_path FILE: status 0 if FILE holds the build or source folder
    local path
    for path in "$build_dir" "$source_dir"; do
        if { strings -a "$1"; strings -a -el "$1"; } | grep -F "$path" >/dev/null; then return 0; fi
    done
    return 1
}

check_image() {  # check_image FILE
    local image="$1" name headers flags flag
    name=$(basename "$image")
    headers=$("$readobj" --file-headers --coff-debug-directory "$image")
    header() { printf '%s\n' "$headers" | awk -v key="$1:" '$1 == key {print $2; exit}'; }
    [ "$(header MajorOperatingSystemVersion).$(header MinorOperatingSystemVersion)" = "6.1" ] \
        || fail "$name: operating system version is not 6.1"
    [ "$(header MajorSubsystemVersion).$(header MinorSubsystemVersion)" = "6.1" ] \
        || fail "$name: subsystem version is not 6.1"
    [ "$(header MajorImageVersion).$(header MinorImageVersion)" = "${version%.*.*}" ] \
        || fail "$name: image version is $(header MajorImageVersion).$(header MinorImageVersion), not ${version%.*.*}"
    flags=(IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE IMAGE_DLL_CHARACTERISTICS_NX_COMPAT)
    if [ "$architecture" = x64 ]; then
        flags+=(IMAGE_DLL_CHARACTERISTICS_HIGH_ENTROPY_VA)
    else
        flags+=(IMAGE_DLL_CHARACTERISTICS_NO_SEH)
    fi
    for flag in "${flags[@]}"; do
        printf '%s\n' "$headers" | grep "$flag" >/dev/null || fail "$name: $flag not set"
    done

    # The header's time stamp, then each debug record's.
    stamps=$(printf '%s\n' "$headers" | sed -n 's/.*TimeDateStamp: .*(\(0x[0-9A-F]*\))/\1/p' | sort -u)
    if [ "$(printf '%s\n' "$stamps" | wc -l)" != 1 ] || [ "$stamps" = 0x0 ]; then
        fail "$name: time stamps $(echo $stamps), expected one other than 0x0"
    fi
    echo "$name: time stamp $stamps"
    image_stamp="$stamps"

    # VS_FIXEDFILEINFO: its signature, then the file version as two words.
    resource_version=$(python3 -c "
import struct, sys
data = open(sys.argv[1], 'rb').read()
at = data.find(struct.pack('<I', 0xFEEF04BD))
if at < 0:
    print('none')
else:
    ms, ls = struct.unpack_from('<II', data, at + 8)
    print('%d.%d.%d.%d' % (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF))" "$image")
    [ "$resource_version" = "$version" ] || fail "$name: version resource $resource_version, not $version"

    if "$objdump" -h "$image" | grep '\.debug_' >/dev/null; then fail "$name: DWARF sections"; fi
    if names_build_path "$image"; then fail "$name names the build or source folder"; fi

    pdb="${image%.*}.pdb"
    if [ -f "$pdb" ]; then
        [ "$(printf '%s\n' "$headers" | awk '/PDBFileName:/ {print $2}')" = "$(basename "$pdb")" ] \
            || fail "$name: the debug record does not name $(basename "$pdb") alone"
        record_age=$(printf '%s\n' "$headers" | awk '/PDBAge:/ {print $2}')
        summary=$("$pdbutil" dump -summary "$pdb")
        pdb_guid=$(printf '%s\n' "$summary" | sed -n 's/.*GUID: {\(.*\)}/\1/p' | tr -d '-')
        pdb_age=$(printf '%s\n' "$summary" | awk '/^ *Age:/ {print $2}')
        # The record's GUID as llvm-readobj 15 and later write it, {D1D2D3D4-E1E2-...};
        # earlier ones give its bytes as stored, D4D3D2D1 E2E1 F2F1 then the rest.
        record_guid=$(printf '%s\n' "$headers" | sed -n 's/.*PDBGUID: {\(.*\)}/\1/p' | tr -d '-')
        if [ -z "$record_guid" ]; then
            record_guid=$(printf '%s\n' "$headers" | sed -n 's/.*PDBGUID: (\(.*\))/\1/p' | tr -d ' ')
            pdb_guid=$(python3 -c "import uuid,sys; print(uuid.UUID(sys.argv[1]).bytes_le.hex().upper())" "$pdb_guid")
        fi
        [ "$pdb_guid" = "$record_guid" ] || fail "$name: PDB GUID $pdb_guid does not match the record's $record_guid"
        [ "$pdb_age" = "$record_age" ] || fail "$name: PDB age $pdb_age does not match the record's $record_age"
        if names_build_path "$pdb"; then fail "$(basename "$pdb") names the build or source folder"; fi
    else
        echo "no $(basename "$pdb"): this toolchain makes none"
    fi
}

dump=$("$objdump" -p "$dll")
# Export names: the rows after "[Ordinal/Name Pointer] Table".
exports=$(printf '%s\n' "$dump" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next}
    on && /^[ \t]*\[/ {print $NF; next} on && NF == 0 {on=0}' | sort | tr '\n' ' ')
[ "$exports" = "GetFactory GetObjectCount " ] || fail "exports are '$exports', expected 'GetFactory GetObjectCount '"

# The export directory's own fields, and every slot of its address table.
ordinal_base=$(printf '%s\n' "$dump" | awk '/^Ordinal Base/ && !seen {print $3; seen=1}')
address_slots=$(printf '%s\n' "$dump" | awk '/^[ \t]*Export Address Table[ \t]+[0-9a-fA-F]+$/ && !seen {print $NF; seen=1}')
name_slots=$(printf '%s\n' "$dump" | awk '/^[ \t]*\[Name Pointer\/Ordinal\] Table[ \t]+[0-9a-fA-F]+$/ && !seen {print $NF; seen=1}')
[ "$ordinal_base" = 1 ] || fail "ordinal base is '$ordinal_base', expected 1"
[ "$((16#${address_slots:-0}))" = 2 ] || fail "export address table has '$address_slots' entries, expected 2"
[ "$((16#${name_slots:-0}))" = 2 ] || fail "export name table has '$name_slots' entries, expected 2"
export_rows=$("$readobj" --coff-exports "$dll" | awk '/Ordinal:/ {ordinal=$2} /Name:/ {name=$2}
    /RVA:/ {print ordinal, (name == "" ? "-" : name), ($2 == "0x0" ? "empty" : "code"); name=""}' | tr '\n' ';')
[ "$export_rows" = "1 GetFactory code;2 GetObjectCount code;" ] \
    || fail "export address table is '$export_rows', expected '1 GetFactory code;2 GetObjectCount code;'"

imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ {print tolower($3)}' | sort -u | tr '\n' ' ')
[ "$imports" = "kernel32.dll msvcrt.dll " ] || fail "imports are '$imports', expected 'kernel32.dll msvcrt.dll '"

functions=$("$readobj" --coff-imports "$dll" | awk '/Symbol:/ {print $2}' | sort -u)
for replaced in TlsAlloc TlsSetValue TlsFree CreateSemaphoreW CreateSemaphoreA LoadLibraryA GetModuleHandleA; do
    if printf '%s\n' "$functions" | grep -x "$replaced" >/dev/null; then fail "imports $replaced"; fi
done

if [ "$architecture" = x86 ]; then
    tables=$(python3 - "$dll" <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
nt = struct.unpack_from("<I", data, 0x3C)[0]
count = struct.unpack_from("<H", data, nt + 6)[0]
headers = nt + 24 + struct.unpack_from("<H", data, nt + 20)[0]
for i in range(count):
    name, size, _, raw_size, raw = struct.unpack_from("<8sIIII", data, headers + 40 * i)
    if name.rstrip(b"\0") != b".ehframe":
        continue
    records = data[raw:raw + min(size, raw_size)]
    offset = 0
    while offset + 4 <= len(records):
        length = struct.unpack_from("<I", records, offset)[0]
        if length == 0:
            print("ends at its end" if offset + 4 == len(records) else
                  "end marker at byte %d of %d" % (offset, len(records)))
            sys.exit()
        offset += 4 + length
    print("no end marker in %d bytes" % len(records))
    sys.exit()
print("no .eh_frame section")
PY
)
    [ "$tables" = "ends at its end" ] || fail "unwind tables: $tables"
fi

check_image "$dll"
dll_stamp="$image_stamp"
check_image "$tool"
# Other bytes, another time stamp: the stamp is no constant.
[ "$dll_stamp" != "$image_stamp" ] || fail "NUVOEM.dll and nuvoem-tag.exe have one time stamp, $dll_stamp"

pdb="${dll%.*}.pdb"
if [ -f "$pdb" ]; then
    "$pdbutil" dump -symbols "$pdb" | grep "S_GPROC32.*CNUVOEMInfoAll::GetOEMVendorTag" >/dev/null \
        || fail "NUVOEM.pdb has no symbols of the library"
    # GetFactory's address, as a crash dump holds it, through the PDB: the
    # function, then the file under the fixed root and the line, which
    # must be a line of GetFactory in that file of the tree.
    rva=$("$readobj" --coff-exports "$dll" | awk '/Name: GetFactory$/ {on=1} on && /RVA:/ {print $2; exit}')
    place=$("$symbolizer" --obj="$dll" --relative-address --functions=linkage "$rva" | tr -d '\r')
    function=$(printf '%s\n' "$place" | sed -n 1p)
    location=$(printf '%s\n' "$place" | sed -n 2p)
    # C:\nuvoem\framework\KroExports.cpp:5:0
    in_tree=${location#"$debug_root"}
    relative=$(printf '%s' "${in_tree%%:*}" | tr '\\' /)
    line=$(printf '%s\n' "$in_tree" | cut -d: -f2)
    if [ "$function" != GetFactory ] || [ "${location#"$debug_root"}" = "$location" ]; then
        fail "GetFactory's address $rva resolves to '$function' at '$location', not under $debug_root"
    elif [ ! -f "$source_dir/$relative" ]; then
        fail "GetFactory resolves to $location, and $relative is not a file of the tree"
    elif ! awk -v line="$line" 'NR <= line && /GetFactory\(/ {found=1} END {exit !found}' "$source_dir/$relative"; then
        fail "GetFactory resolves to $location, which comes before GetFactory in $relative"
    else
        echo "GetFactory ($rva) resolves to $location: $relative:$line in the tree"
    fi
fi

echo "exports: $exports"
echo "imports: $imports"
echo "imported functions: $(printf '%s\n' "$functions" | tr '\n' ' ')"
if [ "$architecture" = x86 ]; then echo "unwind tables: $tables"; fi
exit $failures
