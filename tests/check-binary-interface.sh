#!/usr/bin/env bash
# The shipped DLL as a host and its installer meet it. Fails unless it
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
# - keeps ASLR and NX (and high-entropy ASLR on x64), and on x86 states that
#   it registers no SEH handlers;
# - states Windows 7 (6.1) as its minimum in the PE header;
# - carries no DWARF and no absolute build path, and names NUVOEM.pdb,
#   whose GUID and age match its debug record (when a PDB was made).
set -euo pipefail
objdump="$1"
readobj="$2"
pdbutil="$3"
dll="$4"
architecture="$5"
build_dir="$6"
source_dir="$7"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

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
    if name.rstrip(b"\0") != b".eh_fram":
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

headers=$("$readobj" --file-headers --coff-debug-directory "$dll")
header() { printf '%s\n' "$headers" | awk -v key="$1:" '$1 == key {print $2; exit}'; }
[ "$(header MajorOperatingSystemVersion).$(header MinorOperatingSystemVersion)" = "6.1" ] \
    || fail "operating system version is not 6.1"
[ "$(header MajorSubsystemVersion).$(header MinorSubsystemVersion)" = "6.1" ] || fail "subsystem version is not 6.1"
flags=(IMAGE_DLL_CHARACTERISTICS_DYNAMIC_BASE IMAGE_DLL_CHARACTERISTICS_NX_COMPAT)
if [ "$architecture" = x64 ]; then
    flags+=(IMAGE_DLL_CHARACTERISTICS_HIGH_ENTROPY_VA)
else
    flags+=(IMAGE_DLL_CHARACTERISTICS_NO_SEH)
fi
for flag in "${flags[@]}"; do
    printf '%s\n' "$headers" | grep "$flag" >/dev/null || fail "$flag not set"
done

if printf '%s\n' "$dump" | grep '\.debug_' >/dev/null; then fail "DWARF sections in the DLL"; fi
for path in "$build_dir" "$source_dir"; do
    if strings -a "$dll" | grep -F "$path" >/dev/null; then fail "the DLL names $path"; fi
done

pdb="$(dirname "$dll")/NUVOEM.pdb"
if [ -f "$pdb" ]; then
    [ "$(printf '%s\n' "$headers" | awk '/PDBFileName:/ {print $2}')" = "NUVOEM.pdb" ] \
        || fail "the debug record does not name NUVOEM.pdb alone"
    # The record's GUID in its byte order, as a Windows debugger compares it.
    record_guid=$(printf '%s\n' "$headers" | sed -n 's/.*PDBGUID: (\(.*\))/\1/p' | tr -d ' ')
    record_age=$(printf '%s\n' "$headers" | awk '/PDBAge:/ {print $2}')
    summary=$("$pdbutil" dump -summary "$pdb")
    pdb_guid=$(printf '%s\n' "$summary" | sed -n 's/.*GUID: {\(.*\)}/\1/p' | tr -d '-')
    pdb_age=$(printf '%s\n' "$summary" | awk '/^ *Age:/ {print $2}')
    # {D1D2D3D4-E1E2-F1F2-...} is stored D4D3D2D1 E2E1 F2F1 then the rest as written.
    stored=$(python3 -c "import uuid,sys; print(uuid.UUID(sys.argv[1]).bytes_le.hex().upper())" "$pdb_guid")
    [ "$stored" = "$record_guid" ] || fail "PDB GUID $pdb_guid does not match the DLL's $record_guid"
    [ "$pdb_age" = "$record_age" ] || fail "PDB age $pdb_age does not match the DLL's $record_age"
    symbols=$("$pdbutil" dump -symbols "$pdb")
    printf '%s\n' "$symbols" | grep "S_GPROC32.*CNUVOEMInfoAll::GetOEMVendorTag" >/dev/null \
        || fail "NUVOEM.pdb has no symbols of the library"
else
    echo "no NUVOEM.pdb: this toolchain makes none"
fi

echo "exports: $exports"
echo "imports: $imports"
echo "imported functions: $(printf '%s\n' "$functions" | tr '\n' ' ')"
if [ "$architecture" = x86 ]; then echo "unwind tables: $tables"; fi
exit $failures
