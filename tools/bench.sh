#!/usr/bin/env bash
# The benchmark: builds the x86 preset and runs nuvoem_bench under Wine in a
# scratch prefix of its own. Arguments go to nuvoem_bench (--json, --quick).
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
. tools/wine-prefix.sh

preset=${NUVOEM_BENCH_PRESET:-x86}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" >/dev/null
nuvoem_wine_boot "$PWD/build/$preset/bench-prefix"
status=0
wine "build/$preset/nuvoem_bench.exe" "$@" </dev/null || status=$?
nuvoem_wine_stop
exit $status
