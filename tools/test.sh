#!/usr/bin/env bash
# The test command: installs what is missing, builds every preset and runs
# all tests with ctest under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
. tools/wine-prefix.sh

# Each architecture twice: the binary that ships, and the checked
# configuration (run-time checks in the project's own code, Wine's heap
# validated at every call). NUVOEM_PRESETS="x86" narrows the run.
PRESETS=(${NUVOEM_PRESETS:-x86 x64 x86-checked x64-checked})
status=0
for preset in "${PRESETS[@]}"; do
    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    # The Wine prefixes boot while the build runs: the tests' scratch prefix
    # and the template of the prefixes of their own that some tests run in
    # (build/<preset>/prefixes, tests/own-prefix.sh).
    (nuvoem_wine_boot "$PWD/build/$preset/wineprefix") </dev/null &
    boot=$!
    bash tests/own-prefix.sh "$PWD/build/$preset/prefixes/warm-up" true </dev/null &
    warm_up=$!
    cmake --build --preset "$preset"
    wait "$boot"
    wait "$warm_up"
    nuvoem_wine_env "$PWD/build/$preset/wineprefix"
    echo "== $preset: tests"
    ctest --preset "$preset" -j"$(nproc)" </dev/null || status=1
    nuvoem_wine_stop
done
exit $status
