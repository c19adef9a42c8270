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
# 3. cpack makes the architecture's runtime, development and symbols
#    archives, the MSI and their checksums; each archive holds what it
#    should (the runtime no PDB, but the notice; the symbols in a symbol
#    store's layout under each image's PDB key), every entry at the time of
#    the tree's last commit; pkg-config and a Meson cross build of a C host
#    find NUVOEM in the unpacked development archive, and the host runs;
# 4. signing: a throwaway certificate signs the images at install, with a
#    time stamp from a loopback time-stamp authority this script starts
#    (openssl ts, a throwaway CA and TSA certificate), reached after a
#    refused server in the list; a PKCS#12 file signs the archive's images
#    and the MSI; a server that never answers fails the install within the
#    bound and leaves no image in the prefix.
set -uo pipefail
source_dir="$1"
build_dir="$2"      # the tested build tree (for cpack)
architecture="$3"   # x86 or x64
toolchain="$4"      # the project's own toolchain file
objdump="$5"
version="$6"        # major.minor.patch.build
pdbutil="$7"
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
    pc_prefix=$(PKG_CONFIG_LIBDIR="$work/plain-prefix/lib/pkgconfig" PKG_CONFIG_PATH= pkg-config --variable=prefix nuvoem)
    if [ "$(realpath "$pc_prefix")" = "$(realpath "$work/plain-prefix")" ]; then
        echo "ok plain toolchain: nuvoem.pc names the prefix it lies in"
    else
        echo "FAILED plain toolchain: nuvoem.pc names the prefix $pc_prefix"; failures=$((failures + 1))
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
base="NUVOEM-$version-$architecture"
package="$work/package"
zip_files() {  # zip_files ZIP: its files (not folders), below the top folder, in name order
    python3 -c "
import sys, zipfile
names = [i.filename for i in zipfile.ZipFile(sys.argv[1]).infolist() if not i.is_dir()]
print('\n'.join(sorted(n.split('/', 1)[1] for n in names)))" "$1"
}
expect_files() {  # expect_files COMPONENT EXPECTED: the archive holds these files and no other
    local zip="$package/$base-$1.zip" listing
    listing=$(zip_files "$zip" 2>&1)
    if [ "$listing" = "$(printf '%s\n' $2 | sort)" ]; then
        echo "ok cpack: $(basename "$zip") holds $(printf '%s\n' "$listing" | grep -c .) files: $(printf '%s\n' "$listing" | tr '\n' ' ')"
    else
        echo "FAILED cpack: $(basename "$zip") holds:"; printf '  %s\n' $listing; failures=$((failures + 1))
    fi
}
if step "cpack" "$work/cpack.log" cpack --config "$build_dir/CPackConfig.cmake" -B "$package"; then
    expect_files runtime "LICENSE README.txt THIRD-PARTY-NOTICES.txt bin/NUVOEM.dll bin/nuvoem-tag.exe"
    expect_files development "include/nuvoem.h lib/libNUVOEM.dll.a lib/NUVOEM.lib lib/NUVOEM.def
        lib/cmake/NUVOEM/NUVOEMConfig.cmake lib/cmake/NUVOEM/NUVOEMConfigVersion.cmake
        lib/cmake/NUVOEM/NUVOEMTargets.cmake lib/cmake/NUVOEM/NUVOEMTargets-relwithdebinfo.cmake lib/pkgconfig/nuvoem.pc"
    # The symbols: each PDB under the key its image's debug record names,
    # which is the PDB's own GUID and age.
    symbols=$(zip_files "$package/$base-symbols.zip" 2>&1)
    for image in bin/NUVOEM.dll bin/nuvoem-tag.exe; do
        name=$(basename "$image" | sed 's/\.[a-z]*$//').pdb
        key=$(python3 "$source_dir/cmake/nuvoem-pdb-key.py" "$build_dir/$(basename "$image")")
        if ! printf '%s\n' "$symbols" | grep -qxF "symbols/$name/$key/$name"; then
            echo "FAILED cpack: no symbols/$name/$key/$name among: $symbols"; failures=$((failures + 1))
            continue
        fi
        summary=$("$pdbutil" dump -summary "$build_dir/$name")
        guid=$(printf '%s\n' "$summary" | sed -n 's/^ *GUID: {\(.*\)}$/\1/p' | tr -d '-')
        age=$(printf '%s\n' "$summary" | sed -n 's/^ *Age: \([0-9]*\)$/\1/p')
        if [ "$key" = "$guid$(printf '%X' "$age")" ]; then
            echo "ok cpack: symbols/$name/$key/$name, the PDB's GUID and age"
        else
            echo "FAILED cpack: $name's key $key, its GUID $guid and age $age"; failures=$((failures + 1))
        fi
    done
    if (cd "$package" && sha256sum --quiet -c "$base.sha256") >"$work/sha256.log" 2>&1 \
       && [ "$(awk '{print $2}' "$package/$base.sha256" | tr '\n' ' ')" = \
            "$base-development.zip $base-runtime.zip $base-symbols.zip $base.msi " ]; then
        echo "ok cpack: $base.sha256 checks the three archives and the MSI"
    else
        echo "FAILED cpack: $base.sha256:"; cat "$package/$base.sha256" "$work/sha256.log"; failures=$((failures + 1))
    fi
    grep -q "GCC RUNTIME LIBRARY EXCEPTION" "$source_dir/packaging/THIRD-PARTY-NOTICES.txt" \
        || { echo "FAILED cpack: the notice lacks the GCC Runtime Library Exception"; failures=$((failures + 1)); }
    # Without SOURCE_DATE_EPOCH, the last commit's time (ZIP times are
    # in steps of two seconds).
    if [ -z "${SOURCE_DATE_EPOCH:-}" ] && commit_time=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null); then
        if python3 -c "
import sys, time, zipfile
epoch = int(sys.argv[1])
expected = tuple(time.gmtime(epoch - epoch % 2))[:6]
sys.exit(0 if all(i.date_time == expected for zip in sys.argv[2:] for i in zipfile.ZipFile(zip).infolist()) else 1)" \
                "$commit_time" "$package/$base"-*.zip; then
            echo "ok cpack: every entry at the last commit's time, $(date -u -d "@$commit_time" '+%F %T') UTC"
        else
            echo "FAILED cpack: the entries are not at the last commit's time"; failures=$((failures + 1))
        fi
    fi

    # pkg-config and Meson on the unpacked runtime and development archives
    # (both unpack into one folder of the package's name).
    unpacked="$work/unpacked"
    mkdir -p "$unpacked"
    for component in runtime development; do
        (cd "$unpacked" && cmake -E tar xf "$package/$base-$component.zip")
    done
    tree="$unpacked/$base"
    pc=(env PKG_CONFIG_LIBDIR="$tree/lib/pkgconfig" PKG_CONFIG_PATH= pkg-config)
    if flags=$("${pc[@]}" --cflags --libs nuvoem 2>&1) && [ "$("${pc[@]}" --modversion nuvoem)" = "$version" ] \
       && [ "$(realpath "$("${pc[@]}" --variable=prefix nuvoem)")" = "$(realpath "$tree")" ]; then
        echo "ok pkg-config: nuvoem $version, $flags"
    else
        echo "FAILED pkg-config: $flags"; failures=$((failures + 1))
    fi
    cpu_family=$([ "$architecture" = x86 ] && echo x86 || echo x86_64)
    cat >"$work/meson-cross.ini" <<CROSS
[binaries]
c = '$triplet-w64-mingw32-gcc'
ar = '$triplet-w64-mingw32-ar'
strip = '$triplet-w64-mingw32-strip'
pkgconfig = 'pkg-config'
exe_wrapper = 'wine'

[properties]
pkg_config_libdir = ['$tree/lib/pkgconfig']

[built-in options]
c_link_args = ['-static-libgcc']

[host_machine]
system = 'windows'
cpu_family = '$cpu_family'
cpu = '$triplet'
endian = 'little'
CROSS
    if step "meson: setup" "$work/meson-setup.log" \
            env -u PKG_CONFIG_PATH meson setup --cross-file "$work/meson-cross.ini" "$work/meson" "$source_dir/tests/packaging/meson-host" \
       && step "meson: compile" "$work/meson-compile.log" meson compile -C "$work/meson" \
       && cp "$tree/bin/NUVOEM.dll" "$work/meson/" \
       && step "meson: run" "$work/meson-run.log" wine "$work/meson/nuvoem-host.exe"; then
        echo "ok meson: a C host found NUVOEM with pkg-config: $(tr -d '\r' <"$work/meson-run.log")"
    fi
fi

# 4. Signing (cmake/NuvoemSign.cmake).
signing="$work/signing"
mkdir -p "$signing"
printf 'throwaway\n' >"$signing/password"
tsa_pid=""
trap '[ -n "$tsa_pid" ] && kill "$tsa_pid" 2>/dev/null' EXIT
# The code signing certificate, a CA and the time-stamp authority's
# certificate it issues, and the TSA's openssl configuration.
cat >"$signing/tsa-extensions.cnf" <<'EXT'
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature
extendedKeyUsage = critical, timeStamping
EXT
cat >"$signing/tsa.cnf" <<'TSA'
[ tsa ]
default_tsa = loopback_tsa
[ loopback_tsa ]
serial = ./tsa-serial
signer_cert = ./tsa.pem
certs = ./ca.pem
signer_key = ./tsa-key.pem
signer_digest = sha256
default_policy = 1.3.6.1.4.1.55555.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ess_cert_id_alg = sha256
TSA
printf '01\n' >"$signing/tsa-serial"
if step "signing: certificates" "$signing/openssl.log" bash -c '
        cd "$1" &&
        openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -subj "/CN=NUVOEM throwaway test signer" \
                -keyout key.pem -passout file:password -out cert.pem &&
        cp password pfx-password &&  # openssl reads one file given twice as two lines
        openssl pkcs12 -export -in cert.pem -inkey key.pem -passin file:password -passout file:pfx-password -out signer.pfx &&
        openssl req -x509 -newkey rsa:2048 -sha256 -days 2 -nodes -subj "/CN=NUVOEM throwaway test CA" \
                -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign" \
                -keyout ca-key.pem -out ca.pem &&
        openssl req -newkey rsa:2048 -sha256 -nodes -subj "/CN=NUVOEM throwaway test TSA" -keyout tsa-key.pem -out tsa.csr &&
        openssl x509 -req -in tsa.csr -sha256 -days 2 -CA ca.pem -CAkey ca-key.pem -set_serial 2 \
                -extfile tsa-extensions.cnf -out tsa.pem' _ "$signing"; then
    python3 "$source_dir/tests/packaging/timestamp-server.py" "$signing" "$signing/ports" 300 2>"$signing/tsa.log" &
    tsa_pid=$!
    for _ in $(seq 50); do [ -f "$signing/ports" ] && break; sleep 0.1; done
    { read -r answering; read -r silent; read -r refused; } <"$signing/ports"
    pem_env=(env NUVOEM_SIGN_CERT="$signing/cert.pem" NUVOEM_SIGN_KEY="$signing/key.pem"
             NUVOEM_SIGN_PASSWORD_FILE="$signing/password")
    pfx_env=(env NUVOEM_SIGN_CERT="$signing/signer.pfx" NUVOEM_SIGN_KEY= NUVOEM_SIGN_PASSWORD_FILE="$signing/password")
    servers="http://127.0.0.1:$refused/;http://127.0.0.1:$answering/"
    verify() {  # verify WHERE FILE...: signed by the throwaway signer, with a verified time stamp
        local where="$1" file; shift
        for file in "$@"; do
            if osslsigncode verify -CAfile "$signing/cert.pem" -TSA-CAfile "$signing/ca.pem" -in "$file" \
                   >"$signing/verify.log" 2>&1 \
               && grep -q "Timestamp Server Signature verification: ok" "$signing/verify.log"; then
                echo "ok signing: $where $(basename "$file") verifies, with its time stamp"
            else
                echo "FAILED signing: $where $(basename "$file"):"; tail -8 "$signing/verify.log"
                failures=$((failures + 1))
            fi
        done
    }
    if step "signing: install" "$signing/install.log" \
            "${pem_env[@]}" NUVOEM_SIGN_TIMESTAMP_URL="$servers" cmake --install "$build_dir" --prefix "$signing/prefix"; then
        verify install "$signing/prefix/bin/NUVOEM.dll" "$signing/prefix/bin/nuvoem-tag.exe"
    fi
    if step "signing: cpack with a PKCS#12 file" "$signing/cpack.log" \
            "${pfx_env[@]}" NUVOEM_SIGN_TIMESTAMP_URL="http://127.0.0.1:$answering/" \
            cpack --config "$build_dir/CPackConfig.cmake" -B "$signing/package"; then
        mkdir -p "$signing/zip"
        (cd "$signing/zip" && cmake -E tar xf "$signing/package/$base-runtime.zip")
        verify "runtime archive" "$signing/zip/$base/bin/NUVOEM.dll" "$signing/zip/$base/bin/nuvoem-tag.exe"
        verify MSI "$signing/package/$base.msi"
    fi
    # A server that accepts and never answers: the install fails within the
    # bound, and the prefix keeps no image, signed or not.
    started=$(date +%s)
    "${pem_env[@]}" NUVOEM_SIGN_TIMESTAMP_URL="http://127.0.0.1:$silent/" \
        cmake --install "$build_dir" --prefix "$signing/silent" >"$signing/silent.log" 2>&1
    status=$?
    took=$(( $(date +%s) - started ))
    left=$(ls "$signing/silent/bin" 2>/dev/null | tr '\n' ' ')
    if [ $status -ne 0 ] && [ $took -lt 60 ] && [ -z "$left" ] && grep -q "no answer within" "$signing/silent.log"; then
        echo "ok signing: a time-stamp server that never answers fails the install in $took s, no image left"
    else
        echo "FAILED signing: a never-answering server: status $status after $took s, left in bin: $left"
        tail -15 "$signing/silent.log"; failures=$((failures + 1))
    fi
    # A refused server in cpack: no archive, no MSI and no image anywhere
    # under the package folder.
    "${pem_env[@]}" NUVOEM_SIGN_TIMESTAMP_URL="http://127.0.0.1:$refused/" \
        cpack --config "$build_dir/CPackConfig.cmake" -B "$signing/refused" >"$signing/refused.log" 2>&1
    status=$?
    left=$(find "$signing/refused" \( -name '*.zip' -o -name '*.msi' -o -name '*.dll' -o -name '*.exe' \) -printf '%P ')
    if [ $status -ne 0 ] && [ -z "$left" ]; then
        echo "ok signing: a refused time-stamp server fails cpack with no archive, MSI or image left"
    else
        echo "FAILED signing: cpack against a refused server: status $status, left: $left"; failures=$((failures + 1))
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
