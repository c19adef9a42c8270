#!/usr/bin/env bash
# The sample host's command line: exit statuses, messages and JSON. It
# holds the locks of the makers' fixed paths, so it may lay partner.ini.
set -uo pipefail
tool="$1"
version="$2"
failures=0

run() {  # run ARGS...: the tool's standard output (CR LF as LF) in $out, both streams in $all
    local err
    err=$(mktemp)
    out=$(wine "$tool" "$@" </dev/null 2>"$err" | tr -d '\r'); rc=${PIPESTATUS[0]}
    all="$out"$'\n'$(tr -d '\r' <"$err")
    rm -f "$err"
}

report() {  # report NAME OK
    if [ "$2" = 0 ]; then
        echo "ok $1"
    else
        echo "FAILED $1: status $rc, output:"; printf '%s\n' "$all"
        failures=$((failures + 1))
    fi
}

expect() {  # expect NAME STATUS PATTERN -- ARGS...
    local name="$1" status="$2" pattern="$3"; shift 4
    run "$@"
    [ "$rc" = "$status" ] && printf '%s' "$all" | grep -Eq -- "$pattern"
    report "$name" $?
}

# expect_json NAME STATUS CHECK -- ARGS...: standard output is exactly one
# JSON document d, and the Python expression CHECK holds for it.
expect_json() {
    local name="$1" status="$2" check="$3"; shift 4
    run "$@"
    [ "$rc" = "$status" ] && printf '%s' "$out" | python3 -c "
import json, sys
d = json.loads(sys.stdin.read())
sys.exit(0 if ($check) else 1)"
    report "$name" $?
}

no_trailing_blanks() {  # no_trailing_blanks NAME -- ARGS...
    local name="$1"; shift 2
    run "$@"
    ! printf '%s\n' "$out" | grep -q '[[:blank:]]$'
    report "$name" $?
}

expect "help"                  0 "usage: nuvoem-tag"                 -- --help
expect "help tells every exit status" 0 "3  NUVOEM.dll cannot be loaded" -- --help
expect "unknown option"        2 "unknown option '--bogus'"          -- --bogus
expect "--dll without path"    2 "--dll needs a PATH"                -- --dll
expect "--auto with a code"    2 "--auto asks the firmware's maker"  -- --auto 001
expect "--version with a code" 2 "--version takes no CODE"           -- --version 001
expect_json "usage error in JSON" 2 'd["error"]["message"].startswith("unknown option")' -- --bogus --json

expect "missing library"       3 "cannot load .*nope.dll \(Windows error 126: [^)]+\)" -- --dll 'C:\nope.dll'
expect "library lacks exports" 3 "lacks the exports"                 -- --dll 'C:\windows\system32\version.dll'
expect_json "missing library in JSON" 3 \
    'd["error"]["windows_error"] == 126 and d["error"]["windows_message"] and d["results"] == [] and d["firmware"] is None' \
    -- --json --dll 'C:\nope.dll'

expect "tool version"          0 "^nuvoem-tag $version$"             -- --version
expect "library version"       0 "^NUVOEM.dll $version \(.*NUVOEM.dll\)$" -- --version
expect_json "version in JSON"  0 "d['tool_version'] == '$version' and d['library_version'] == '$version'" -- --version --json
expect "version of a missing library" 3 "cannot read the version of .*nope.dll \(Windows error 2: [^)]+\)" \
    -- --version --dll 'C:\nope.dll'
expect_json "version of a missing library in JSON" 3 \
    "d['tool_version'] == '$version' and d['library_version'] is None and d['error']['windows_error'] == 2" \
    -- --version --json --dll 'C:\nope.dll'

expect "unknown code fails"    1 "^003  unknown  0x80004005 E_FAIL$" -- 003
expect_json "json fields"      1 \
    'd["results"] == [{"code": "003", "maker": "unknown", "result": "0x80004005", "name": "E_FAIL", "succeeded": False, "tag": None}]' \
    -- --json 003
expect "one code alone"        0 '"code": "006", "maker": "Intel"'  -- --json 006
no_trailing_blanks "no trailing blanks in the table" -- 001 002 016 006 003

# What Wine's firmware table says here: without DMI files on this machine,
# no maker (tests/smbios/ gives Wine DMI files of its own).
if [ -d /sys/class/dmi/id ]; then
    expect "firmware line"     1 "^firmware names"                   -- 003
else
    expect "firmware line"     1 "^firmware names no maker: 0x80040201 NUVOEM_E_NO_MAKER" -- 003
    expect_json "firmware in JSON" 1 \
        'd["firmware"] == {"result": "0x80040201", "name": "NUVOEM_E_NO_MAKER", "succeeded": False, "vendor_code": None, "maker": None, "manufacturer": None}' \
        -- --json 003
    expect "--auto without a maker" 1 "no maker the library has a code for" -- --auto
    expect_json "--auto without a maker in JSON" 1 'd["results"] == []' -- --json --auto
fi

# With no code: 1 while no maker's tag is found (Gateway and Intel succeed
# with an empty tag), 0 once one is.
expect "no tag found"          1 "^016  Gateway  0x00000000 S_OK$"   --
partner_files=()
for dir in system32 syswow64; do
    if [ -d "$WINEPREFIX/drive_c/windows/$dir" ]; then
        printf '[General]\r\nMfg=GTW\r\n' >"$WINEPREFIX/drive_c/windows/$dir/partner.ini"
        partner_files+=("$WINEPREFIX/drive_c/windows/$dir/partner.ini")
    fi
done
trap 'rm -f "${partner_files[@]}"' EXIT
expect "one tag found"         0 "^016  Gateway  0x00000000 S_OK                   GTW$" --
expect_json "default run in JSON" 0 '[r["code"] for r in d["results"]] == ["001", "002", "016", "006"] and d["library_version"]' -- --json

# --explain: the same results and tags as the plain run, and each code's
# sources in the order its reader tried them.
run --json 001 002 016 006
export NUVOEM_PLAIN_JSON="$out"
expect_json "explain in JSON" 1 "
[{k: r[k] for k in ('code', 'result', 'tag')} for r in d['results']]
    == [{k: r[k] for k in ('code', 'result', 'tag')} for r in json.loads(__import__('os').environ['NUVOEM_PLAIN_JSON'])['results']]
and [s['source'] for s in d['results'][1]['sources']][:3]
    == ['hpqnt.dll', r'C:\System.SAV\util\hpqnt.dll', 'OEMINFO.dll']
and [s['source'].split()[-1] for s in d['results'][1]['sources']][3:] == ['TargetMarket', 'TargetMarket']
and [(s['source'].split()[-1], s['detail'][:7]) for s in d['results'][2]['sources']]
    == [('Mfg', 'set: \"G'), ('Model', 'not set')]
and d['results'][3]['sources'][0]['source'] == 'SHGetFolderPathW(CSIDL_PROGRAM_FILES_COMMON)'
and d['results'][3]['sources'][-1]['source'].endswith(r'\intel\PSIP.INI')
and d['results'][0]['sources'][0]['source'] == 'CoInitialize'
and d['results'][0]['sources'][-1]['result'] == d['results'][0]['result']
and all(sum(s['decided'] for s in r['sources']) == 1 and s['reason'] and 'resultName' in s
        for r in d['results'] for s in r['sources'])
and d['results'][1]['tag'] is None
" -- --explain --json 001 002 016 006
expect "explain as text" 0 "^     C:.windows.system32.partner.ini \[General\] Model$" -- --explain 016
expect "--version with --explain" 2 "--version takes no --explain" -- --version --explain
exit $failures
