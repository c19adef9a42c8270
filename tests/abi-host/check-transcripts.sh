#!/usr/bin/env bash
# Runs builds of an ABI host under Wine. Each must end with "end: passed"
# (a fault can end a Wine process with status 0, so the status alone does
# not tell), and each must print the same transcript as the first.
set -uo pipefail
out_dir="$1"
shift
mkdir -p "$out_dir"

reference=""
status=0
for exe in "$@"; do
    name=$(basename "$exe" .exe)
    transcript="$out_dir/$name.txt"
    wine "$exe" </dev/null >"$transcript" 2>"$out_dir/$name.stderr"
    code=$?
    last=$(tail -n 1 "$transcript")
    if [ "$code" -ne 0 ] || [ "$last" != "end: passed" ]; then
        echo "$name: exit status $code, last line '$last'"
        cat "$transcript" "$out_dir/$name.stderr"
        status=1
    fi
    if [ -z "$reference" ]; then
        reference="$transcript"
    elif ! diff -u "$reference" "$transcript"; then
        echo "$name: transcript differs from $(basename "$reference" .txt)'s"
        status=1
    fi
done
if [ "$status" -eq 0 ]; then
    echo "same transcript ($(wc -l <"$reference") lines) from:" "$@"
fi
exit $status
