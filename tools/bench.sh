#!/usr/bin/env bash
# The benchmark: builds the x86 preset (NUVOEM_BENCH_PRESET=x64 for the
# other) and runs nuvoem_bench under Wine in a scratch prefix of its own,
# made anew from the clone's Wine template (tools/wine-prefix.sh).
# Arguments go to nuvoem_bench (--json, --quick, --only NAME-PREFIX, --soak
# for the load/unload soak alone). Standard output carries the benchmark's
# table or JSON document and nothing else: the installer, the build, the
# prefix's boot and the machine's description go to standard error. The
# exit status is not 0 when a figure could not be measured (standard error
# names it; the JSON carries its "error") or the soak did not stay flat.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh >&2
. tools/wine-prefix.sh

# Runs a command silently; on failure its output goes to standard error.
quietly() {
    local out
    if ! out=$("$@" 2>&1); then
        printf '%s\n' "$out" >&2
        return 1
    fi
}

preset=${NUVOEM_BENCH_PRESET:-x86}
{
    quietly cmake --preset "$preset"
    quietly cmake --build --preset "$preset"
    nuvoem_wine_boot "$PWD/build/$preset/bench-prefix"
    echo "machine: $(nproc) processors, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
    echo "wine: $(wine --version), preset $preset, $(date -u '+%Y-%m-%d %H:%M UTC')"
} >&2
status=0
wine "build/$preset/bench/nuvoem_bench.exe" "$@" </dev/null || status=$?
nuvoem_wine_stop
if [ "$status" -ne 0 ]; then
    echo "bench.sh: nuvoem_bench exited $status: see the figures it names NOT MEASURED above, or the soak" >&2
fi
exit $status
