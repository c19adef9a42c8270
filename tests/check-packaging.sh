#!/usr/bin/env bash
# NUVOEM as others package and consume it:
# 1. a plain MinGW-w64 toolchain file (GCC, GNU ld, package search confined
#    to the roots) builds, without any LLVM tool, a DLL that exports its
#    plain names and imports system DLLs only, the sample tool, which
#    imports system DLLs only and runs under Wine, and the import library of
#    GNU binutils (GNU ld's own on x64, dlltool's on x86); installs them, and a host project finds them with
#    find_package, links the import library (on x86 by the decorated
#    names) and runs;
# 2. a host project that takes the sources with add_subdirectory builds and
#    runs against NUVOEM::NUVOEM;
# 3. cpack makes the architecture's ZIP with the files a product ships,
#    every entry at the time of the tree's last commit;
# 4. a throwaway certificate signs the images at install and in the ZIP.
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

imports_of() {  # imports_of IMAGE: the DLLs it imports, lower case, in order
    "$objdump" -p "$1" | awk '/DLL Name:/ {print tolower($3)}' | sort -u | tr '\n' ' '
}

rm -rf "$work"
mkdir -p "$work"

# 1. The plain toolchain. Its consumer links its own runtime statically,
#    so that it runs without GCC's DLLs beside it.
if step "plain toolchain: configure" "$work/plain-configure.log" \
        cmake -S "$source_dir" -B "$work/plain" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$plain" \
              -DCMAKE_BUILD_TYPE=Release -DNUVOEM_BUILD_TESTS=OFF -DNUVOEM_BUILD_SAMPLES=ON \
   && step "plain toolchain: build" "$work/plain-build.log" cmake --build "$work/plain" \
   && step "plain toolchain: install" "$work/plain-install.log" \
        cmake --install "$work/plain" --prefix "$work/plain-prefix" --strip; then
    dump=$("$objdump" -p "$work/plain-prefix/bin/NUVOEM.dll")
    imports=$(imports_of "$work/plain-prefix/bin/NUVOEM.dll")
    exports=$(printf '%s\n' "$dump" | awk '/\[Ordinal\/Name Pointer\] Table/ {on=1; next}
        on && /^[ \t]*\[/ {print $NF; next} on && NF == 0 {on=0}' | sort | tr '\n' ' ')
    if [ "$imports" = "kernel32.dll msvcrt.dll " ] && [ "$exports" = "GetFactory GetObjectCount " ]; then
        echo "ok plain toolchain: NUVOEM.dll imports $imports and exports $exports"
    else
        echo "FAILED plain toolchain: NUVOEM.dll imports $imports and exports $exports"; failures=$((failures + 1))
    fi
    # The tool carries GCC's runtime as the DLL does, whatever the toolchain
    # file says: system DLLs only, and it starts on a PC without GCC's DLLs.
    tool="$work/plain-prefix/bin/nuvoem-tag.exe"
    tool_imports=$(imports_of "$tool")
    if [ "$tool_imports" = "kernel32.dll msvcrt.dll version.dll " ]; then
        echo "ok plain toolchain: nuvoem-tag.exe imports $tool_imports"
    else
        echo "FAILED plain toolchain: nuvoem-tag.exe imports $tool_imports"; failures=$((failures + 1))
    fi
    if step "plain toolchain: nuvoem-tag --version" "$work/plain-tool-version.log" wine "$tool" --version \
       && step "plain toolchain: nuvoem-tag 016" "$work/plain-tool-016.log" wine "$tool" 016; then
        echo "ok plain toolchain: nuvoem-tag.exe runs: $(head -1 "$work/plain-tool-version.log" | tr -d '\r'), $(tail -1 "$work/plain-tool-016.log" | tr -d '\r')"
    fi
    # The import library of GNU binutils (on x64 GNU ld's own), and no LLVM
    # tool anywhere in the build.
    if grep -n 'llvm-' "$work/plain/build.ninja" >"$work/plain-llvm.log" \
       || [ ! -f "$work/plain-prefix/lib/libNUVOEM.dll.a" ]; then
        echo "FAILED plain toolchain: an LLVM tool in the build, or no libNUVOEM.dll.a:"; head -5 "$work/plain-llvm.log"
        failures=$((failures + 1))
    else
        echo "ok plain toolchain: libNUVOEM.dll.a from GNU binutils, no LLVM tool"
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
        for f in LICENSE bin/NUVOEM.dll bin/NUVOEM.pdb bin/nuvoem-tag.exe bin/nuvoem-tag.pdb include/nuvoem.h \
                 lib/libNUVOEM.dll.a lib/NUVOEM.lib lib/NUVOEM.def lib/cmake/NUVOEM/NUVOEMConfig.cmake \
                 lib/cmake/NUVOEM/NUVOEMConfigVersion.cmake lib/cmake/NUVOEM/NUVOEMTargets.cmake; do
            printf '%s\n' "$listing" | grep -qxF "$f" || missing="$missing $f"
        done
        if [ -n "$missing" ]; then
            echo "FAILED cpack: $(basename "$zip") lacks$missing"; failures=$((failures + 1))
        else
            echo "ok cpack: $(basename "$zip") holds $(printf '%s\n' "$listing" | grep -c .) files"
        fi
        # Without SOURCE_DATE_EPOCH, the last commit's time (ZIP times are
        # in steps of two seconds).
        if [ -z "${SOURCE_DATE_EPOCH:-}" ] && commit_time=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null); then
            if python3 -c "
import sys, time, zipfile
epoch = int(sys.argv[2])
expected = tuple(time.gmtime(epoch - epoch % 2))[:6]
with zipfile.ZipFile(sys.argv[1]) as z:
    sys.exit(0 if all(i.date_time == expected for i in z.infolist()) else 1)" "$zip" "$commit_time"; then
                echo "ok cpack: every entry at the last commit's time, $(date -u -d "@$commit_time" '+%F %T') UTC"
            else
                echo "FAILED cpack: the entries are not at the last commit's time"; failures=$((failures + 1))
            fi
        fi
    fi
fi

# 4. Signing (cmake/NuvoemSign.cmake) with a throwaway certificate: an
#    install and the ZIP carry NUVOEM.dll and nuvoem-tag.exe signed, and
#    osslsigncode verifies them against it; an install without a
#    certificate carries the built bytes.
signing="$work/signing"
mkdir -p "$signing"
printf 'throwaway\n' >"$signing/password"
if step "signing: certificate" "$signing/openssl.log" \
        openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=NUVOEM throwaway test signer" \
                -keyout "$signing/key.pem" -passout "file:$signing/password" -out "$signing/cert.pem"; then
    sign_env=(env NUVOEM_SIGN_CERT="$signing/cert.pem" NUVOEM_SIGN_KEY="$signing/key.pem"
              NUVOEM_SIGN_PASSWORD_FILE="$signing/password")
    verify() {  # verify WHERE FILE...
        local where="$1" image; shift
        for image in "$@"; do
            if osslsigncode verify -CAfile "$signing/cert.pem" -in "$image" >"$signing/verify.log" 2>&1; then
                echo "ok signing: $where $(basename "$image") verifies"
            else
                echo "FAILED signing: $where $(basename "$image"):"; tail -5 "$signing/verify.log"
                failures=$((failures + 1))
            fi
        done
    }
    if step "signing: install" "$signing/install.log" \
            "${sign_env[@]}" cmake --install "$build_dir" --prefix "$signing/prefix"; then
        verify install "$signing/prefix/bin/NUVOEM.dll" "$signing/prefix/bin/nuvoem-tag.exe"
    fi
    if step "signing: cpack" "$signing/cpack.log" \
            "${sign_env[@]}" cpack --config "$build_dir/CPackConfig.cmake" -B "$signing/package"; then
        mkdir -p "$signing/zip"
        (cd "$signing/zip" && cmake -E tar xf "$(ls "$signing"/package/NUVOEM-*-"$architecture".zip | head -1)")
        verify ZIP "$signing"/zip/*/bin/NUVOEM.dll "$signing"/zip/*/bin/nuvoem-tag.exe
    fi
    if step "signing: unsigned install" "$signing/unsigned.log" \
            env -u NUVOEM_SIGN_CERT cmake --install "$build_dir" --prefix "$signing/unsigned"; then
        if cmp -s "$signing/unsigned/bin/NUVOEM.dll" "$build_dir/NUVOEM.dll" \
           && cmp -s "$signing/unsigned/bin/nuvoem-tag.exe" "$build_dir/nuvoem-tag.exe"; then
            echo "ok signing: without a certificate the installed images are the built bytes"
        else
            echo "FAILED signing: an install without a certificate changed the images"; failures=$((failures + 1))
        fi
    fi
fi
exit $failures
