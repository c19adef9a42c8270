#!/usr/bin/env bash
# Installs the build tree into a scratch prefix, builds the consumer project
# against it with find_package(NUVOEM) and runs the consumer under Wine;
# the installed pkg-config file names the prefix it lies in.
# The prefix is given as CMAKE_PREFIX_PATH, and then, to the configure
# alone, as a root of CMAKE_FIND_ROOT_PATH, which the project's toolchain
# files keep.
set -euo pipefail
build_dir="$1"
toolchain="$2"
here="$(cd "$(dirname "$0")" && pwd)"
work="$build_dir/install-test"

rm -rf "$work"
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
for f in bin/NUVOEM.dll lib/libNUVOEM.dll.a lib/NUVOEM.def include/nuvoem.h lib/pkgconfig/nuvoem.pc \
         lib/cmake/NUVOEM/NUVOEMConfig.cmake lib/cmake/NUVOEM/NUVOEMConfigVersion.cmake; do
    [ -f "$work/prefix/$f" ] || { echo "not installed: $f"; exit 1; }
done
pc_prefix=$(PKG_CONFIG_LIBDIR="$work/prefix/lib/pkgconfig" PKG_CONFIG_PATH= pkg-config --variable=prefix nuvoem)
[ "$(realpath "$pc_prefix")" = "$(realpath "$work/prefix")" ] || { echo "nuvoem.pc names the prefix $pc_prefix"; exit 1; }

cmake -S "$here/consumer" -B "$work/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_PREFIX_PATH="$work/prefix" >"$work/configure.log" 2>&1 || { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" >"$work/build.log" 2>&1 || { cat "$work/build.log"; exit 1; }
wine "$work/build/consumer.exe" </dev/null

cmake -S "$here/consumer" -B "$work/build-root" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_FIND_ROOT_PATH="$work/prefix" >"$work/configure-root.log" 2>&1 \
    || { echo "find_package fails with the prefix as a root:"; cat "$work/configure-root.log"; exit 1; }
