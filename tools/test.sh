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
# The clone's Wine template boots once, for every preset, while the first
# build runs; each prefix of the tests is a hard-link copy of it.
nuvoem_wine_template </dev/null >/dev/null &
template_boot=$!
status=0
for preset in "${PRESETS[@]}"; do
    echo "== $preset: configure and build"
    cmake --preset "$preset" >/dev/null
    # The tests' scratch prefix starts while the build runs (after the
    # template, on the first preset).
    (nuvoem_wine_boot "$PWD/build/$preset/wineprefix") </dev/null &
    boot=$!
    cmake --build --preset "$preset"
    wait "$boot"
    nuvoem_wine_env "$PWD/build/$preset/wineprefix"
    echo "== $preset: tests"
    ctest --preset "$preset" -j"$(nproc)" </dev/null || status=1
    nuvoem_wine_stop
    nuvoem_wine_template_intact || status=1
done
wait "$template_boot" || status=1
exit $status
