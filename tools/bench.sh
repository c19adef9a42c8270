#!/usr/bin/env bash
# The benchmark: builds the x86 preset (NUVOEM_BENCH_PRESET=x64 for the
# other) and runs nuvoem_bench under Wine in a scratch prefix of its own.
# Arguments go to nuvoem_bench (--json, --quick, --only NAME-PREFIX). The
# machine is printed on standard error, so that --json output stays one
# document.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
. tools/wine-prefix.sh

preset=${NUVOEM_BENCH_PRESET:-x86}
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" >/dev/null
nuvoem_wine_boot "$PWD/build/$preset/bench-prefix"
{
    echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
    echo "wine: $(wine --version), preset $preset, $(date -u '+%Y-%m-%d %H:%M UTC')"
} >&2
status=0
wine "build/$preset/bench/nuvoem_bench.exe" "$@" </dev/null || status=$?
nuvoem_wine_stop
exit $status
