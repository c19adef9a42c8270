#!/usr/bin/env bash
# The run command: installs what is missing, builds NUVOEM.dll and the
# sample host, lays example maker files into a scratch Wine prefix of its
# own (made anew from the clone's Wine template, tools/wine-prefix.sh) and
# runs the sample host under Wine. Arguments go to nuvoem-tag.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
. tools/wine-prefix.sh

preset=x86
# Quiet when all goes well; a failed configure or build shows its output.
mkdir -p build
log="build/$preset-run.log"
step() {  # step WHAT COMMAND...
    local what="$1"; shift
    if ! "$@" >>"$log" 2>&1; then
        cat "$log" >&2
        echo "tools/run.sh: $what failed (output above, also in $log)" >&2
        exit 1
    fi
}
: >"$log"
step configure cmake --preset "$preset"
step build cmake --build --preset "$preset" --target NUVOEM nuvoem-tag

nuvoem_wine_boot "$PWD/build/$preset/run-prefix"
nuvoem_lay_maker_files samples/example-files

status=0
wine "build/$preset/nuvoem-tag.exe" "$@" </dev/null || status=$?
nuvoem_wine_stop
exit $status
