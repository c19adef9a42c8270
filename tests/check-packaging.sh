#!/usr/bin/env bash
# NUVOEM as others package and consume it:
# 1. a plain MinGW-w64 toolchain file (GCC, GNU ld, package search confined
#    to the roots) builds a DLL that imports system DLLs only, installs it,
#    and a host project finds it with find_package and runs;
# 2. a host project that takes the sources with add_subdirectory builds and
#    runs against NUVOEM::NUVOEM;
# 3. cpack makes the architecture's ZIP with the files a product ships.
set -uo pipefail
source_dir="$1"
build_dir="$2"      # the tested build tree (for cpack)
architecture="$3"   # x86 or x64
toolchain="$4"      # the project's own toolchain file
objdump="$5"
work="$build_dir/packaging-test"
triplet=$([ "$architecture" = x86 ] && echo i686 || echo x86_64)
plain="$source_dir/tests/packaging/plain-mingw-$triplet.cmake"
failures=0

step() {  # step NAME LOG COMMAND...
    local name="$1" log="$2"; shift 2
    if "$@" >"$log" 2>&1; then return 0; fi
    echo "FAILED $name:"; tail -40 "$log"; failures=$((failures + 1)); return 1
}

rm -rf "$work"
mkdir -p "$work"

# 1. The plain toolchain. Its consumer links its own runtime statically,
#    so that it runs without GCC's DLLs beside it.
if step "plain toolchain: configure" "$work/plain-configure.log" \
        cmake -S "$source_dir" -B "$work/plain" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$plain" \
              -DCMAKE_BUILD_TYPE=Release -DNUVOEM_BUILD_TESTS=OFF -DNUVOEM_BUILD_SAMPLES=OFF \
   && step "plain toolchain: build" "$work/plain-build.log" cmake --build "$work/plain" \
   && step "plain toolchain: install" "$work/plain-install.log" \
        cmake --install "$work/plain" --prefix "$work/plain-prefix" --strip; then
    imports=$("$objdump" -p "$work/plain-prefix/bin/NUVOEM.dll" | awk '/DLL Name:/ {print tolower($3)}' | sort -u | tr '\n' ' ')
    if [ "$imports" = "kernel32.dll msvcrt.dll " ]; then
        echo "ok plain toolchain: NUVOEM.dll imports $imports"
    else
        echo "FAILED plain toolchain: NUVOEM.dll imports $imports"; failures=$((failures + 1))
    fi
    # The same runtime surgery holds with GNU ld: load and unload stay flat.
    if step "plain toolchain: unload cycles" "$work/plain-cycles.log" \
            wine "$build_dir/cycle/nuvoem_cycle.exe" --dll "$(winepath -w "$work/plain-prefix/bin/NUVOEM.dll" 2>/dev/null)" \
                 --cycles 200 002 016 006; then
        echo "ok plain toolchain: $(tail -1 "$work/plain-cycles.log") over 200 load/unload cycles"
    fi
    if step "plain toolchain: find_package consumer" "$work/plain-consumer.log" \
            cmake -S "$source_dir/tests/consumer" -B "$work/plain-consumer" -G Ninja \
                  -DCMAKE_TOOLCHAIN_FILE="$plain" -DNUVOEM_DIR="$work/plain-prefix/lib/cmake/NUVOEM" \
                  -DCMAKE_EXE_LINKER_FLAGS="-static" \
       && step "plain toolchain: consumer build" "$work/plain-consumer-build.log" cmake --build "$work/plain-consumer" \
       && step "plain toolchain: consumer run" "$work/plain-consumer-run.log" \
            wine "$work/plain-consumer/consumer.exe"; then
        echo "ok plain toolchain: $(cat "$work/plain-consumer-run.log")"
    fi
fi

# 2. add_subdirectory.
if step "add_subdirectory: configure" "$work/subdir-configure.log" \
        cmake -S "$source_dir/tests/subdir-consumer" -B "$work/subdir" -G Ninja \
              -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUVOEM_SOURCE_DIR="$source_dir" \
   && step "add_subdirectory: build" "$work/subdir-build.log" cmake --build "$work/subdir" \
   && step "add_subdirectory: run" "$work/subdir-run.log" wine "$work/subdir/consumer.exe"; then
    echo "ok add_subdirectory: $(cat "$work/subdir-run.log")"
fi

# 3. cpack.
if step "cpack" "$work/cpack.log" cpack --config "$build_dir/CPackConfig.cmake" -B "$work/package"; then
    zip=$(ls "$work"/package/NUVOEM-*-"$architecture".zip 2>/dev/null | head -1)
    if [ -z "$zip" ]; then
        echo "FAILED cpack: no NUVOEM-*-$architecture.zip"; failures=$((failures + 1))
    else
        listing=$(cd "$work" && cmake -E tar tf "$zip" | sed 's|^[^/]*/||' | sort)
        missing=""
        for f in LICENSE bin/NUVOEM.dll bin/NUVOEM.pdb bin/nuvoem-tag.exe include/nuvoem.h \
                 lib/libNUVOEM.dll.a lib/NUVOEM.lib lib/NUVOEM.def lib/cmake/NUVOEM/NUVOEMConfig.cmake \
                 lib/cmake/NUVOEM/NUVOEMConfigVersion.cmake lib/cmake/NUVOEM/NUVOEMTargets.cmake; do
            printf '%s\n' "$listing" | grep -qxF "$f" || missing="$missing $f"
        done
        if [ -n "$missing" ]; then
            echo "FAILED cpack: $(basename "$zip") lacks$missing"; failures=$((failures + 1))
        else
            echo "ok cpack: $(basename "$zip") holds $(printf '%s\n' "$listing" | grep -c .) files"
        fi
    fi
fi
exit $failures
