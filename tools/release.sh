#!/usr/bin/env bash
# Makes the release artefacts of both architectures in build/release/:
# per architecture the runtime, development and symbols archives, the MSI
# and the SHA-256 checksums of the four (NUVOEM-<version>-<arch>.sha256).
#
#   bash tools/release.sh [BUILD_NUMBER]
#
# BUILD_NUMBER stamps the version's fourth field (NUVOEM_BUILD_NUMBER);
# without it the build number of include/nuvoem.h. The images are signed
# when NUVOEM_SIGN_CERT and the other signing settings are in the
# environment (docs/integration.md); the images in build/<preset>/ stay
# unsigned. Each archive entry carries SOURCE_DATE_EPOCH, or the last
# commit's time.
set -euo pipefail
cd "$(dirname "$0")/.."
build_number="${1:-}"
if [ -n "$build_number" ] && ! [[ "$build_number" =~ ^[0-9]+$ ]]; then
    echo "usage: bash tools/release.sh [BUILD_NUMBER]" >&2
    exit 2
fi

bash tools/install-deps.sh
release=build/release
rm -rf "$release"
mkdir -p "$release"
for preset in x86 x64; do
    echo "== $preset"
    cmake --preset "$preset" -DNUVOEM_BUILD_NUMBER="$build_number" >/dev/null
    cmake --build --preset "$preset" --target NUVOEM nuvoem-tag
    cpack --config "build/$preset/CPackConfig.cmake" -B "$release/$preset" >"$release/$preset.cpack.log" 2>&1 \
        || { tail -30 "$release/$preset.cpack.log"; exit 1; }
    mv "$release/$preset"/NUVOEM-* "$release/"
    rm -rf "$release/$preset" "$release/$preset.cpack.log"
done
(cd "$release" && ls -l NUVOEM-* && sha256sum --quiet -c NUVOEM-*.sha256)
