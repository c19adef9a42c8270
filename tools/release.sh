#!/usr/bin/env bash
# Makes the release artefacts of both architectures in build/release/:
# per architecture the runtime, development and symbols archives, the MSI
# and the SHA-256 checksums of the four (NUVOEM-<version>-<arch>.sha256).
#
#   bash tools/release.sh [BUILD_NUMBER]
#
# BUILD_NUMBER stamps the version's fourth field (NUVOEM_BUILD_NUMBER);
# without it the build number of include/nuvoem.h. Each architecture is
# built with its preset, tests off, in a tree of its own
# (build/release/<preset>-tree), so that the test trees keep their
# configuration. The images are signed when NUVOEM_SIGN_CERT and the other
# signing settings are in the environment (docs/integration.md); the
# images in the build trees stay unsigned. Each archive entry carries
# SOURCE_DATE_EPOCH, or the last commit's time.
set -euo pipefail
cd "$(dirname "$0")/.."
build_number="${1:-}"
if [ -n "$build_number" ] && ! [[ "$build_number" =~ ^[0-9]+$ ]]; then
    echo "usage: bash tools/release.sh [BUILD_NUMBER]" >&2
    exit 2
fi

bash tools/install-deps.sh
release=build/release
rm -rf "$release"/NUVOEM-*
mkdir -p "$release"
for preset in x86 x64; do
    echo "== $preset"
    tree="$release/$preset-tree"
    cmake --preset "$preset" -B "$tree" -DNUVOEM_BUILD_TESTS=OFF -DNUVOEM_BUILD_NUMBER="$build_number" >/dev/null
    cmake --build "$tree"
    cpack --config "$tree/CPackConfig.cmake" -B "$release/$preset" >"$release/$preset.cpack.log" 2>&1 \
        || { tail -30 "$release/$preset.cpack.log"; exit 1; }
    mv "$release/$preset"/NUVOEM-* "$release/"
    rm -rf "$release/$preset" "$release/$preset.cpack.log"
done
(cd "$release" && ls -l NUVOEM-* && sha256sum --quiet -c NUVOEM-*.sha256)
