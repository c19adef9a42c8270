#!/usr/bin/env bash
# Fails unless the DLL exports exactly GetFactory and GetObjectCount, by
# those plain names, and imports kernel32 and msvcrt only: the readers load
# the shell, user and COM libraries themselves when they are called.
set -euo pipefail
objdump="$1"
dll="$2"

dump=$("$objdump" -p "$dll")

# Export names: the rows after "[Ordinal/Name Pointer] Table".
exports=$(printf '%s\n' "$dump" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next}
    on && /^[ \t]*\[/ {print $NF; next} on && NF == 0 {on=0}' | sort | tr '\n' ' ')
expected="GetFactory GetObjectCount "
if [ "$exports" != "$expected" ]; then
    echo "exports are '$exports', expected '$expected'"
    exit 1
fi

imports=$(printf '%s\n' "$dump" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
status=0
for dll_name in $imports; do
    case "$dll_name" in
        kernel32.dll|msvcrt.dll) ;;
        *) echo "import beyond kernel32 and msvcrt: $dll_name"; status=1 ;;
    esac
done
echo "exports: $exports"
echo "imports:" $imports
exit $status
