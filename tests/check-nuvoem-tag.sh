#!/usr/bin/env bash
# The sample host's command line: exit statuses, messages and JSON.
set -uo pipefail
tool="$1"
failures=0

expect() {  # expect NAME STATUS PATTERN -- ARGS...
    local name="$1" status="$2" pattern="$3"; shift 4
    local out rc
    out=$(wine "$tool" "$@" </dev/null 2>&1); rc=$?
    if [ "$rc" != "$status" ] || ! printf '%s' "$out" | grep -Eq -- "$pattern"; then
        echo "FAILED $name: status $rc (expected $status), output:"; printf '%s\n' "$out"
        failures=$((failures + 1))
    else
        echo "ok $name"
    fi
}

expect "help"                 0 "usage: nuvoem-tag"            -- --help
expect "unknown option"       2 "unknown option '--bogus'"     -- --bogus
expect "--dll without path"   2 "--dll needs a PATH"           -- --dll
expect "missing library"      1 "cannot load .*nope.dll"       -- --dll 'C:\nope.dll'
expect "library lacks exports" 1 "lacks the exports"           -- --dll 'C:\windows\system32\version.dll'
expect "unknown code fails"   1 "^003  unknown  0x80004005 E_FAIL" -- 003
expect "json document"        1 '^\{"library": .*"results": \[' -- --json 003
expect "json fields"          1 '"code": "003", "maker": "unknown", "result": "0x80004005", "name": "E_FAIL", "succeeded": false, "tag": ""' -- --json 003
expect "every maker by default" 1 "^016  Gateway  0x" --
expect "one code alone"       0 '"code": "006", "maker": "Intel"' -- --json 006
exit $failures
