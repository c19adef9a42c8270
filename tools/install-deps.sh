#!/usr/bin/env bash
# Installs the cross toolchain (clang, lld and llvm 19 for the MinGW-w64 target,
# with MinGW-w64 GCC's runtime), Wine, GoogleTest sources and Python (the
# tests read the sample host's JSON with it) on a Debian machine.
# Idempotent: packages that are already there are not fetched again.
set -euo pipefail

# clang and lld build NUVOEM.dll for the MinGW-w64 target on the runtime of
# MinGW-w64's GCC (win32 thread model), and the tests' hosts in MSVC mode
# (clang --driver-mode=cl, lld-link), with MinGW-w64's headers
# (mingw-w64-common) as the system's. Version 19: clang 16 and later can
# leave their command lines, which name the build folder, out of the PDB.
# llvm: llvm-dlltool (the import libraries), llvm-readobj, llvm-pdbutil and
# llvm-symbolizer. binutils: strings, for the binary-interface test;
# python3 reads JSON in the tests and gives the CPack ZIP fixed times;
# python3-pefile reads the PE headers for the release-rules test.
# osslsigncode signs the shipped images and the MSI (NUVOEM_SIGN_CERT),
# openssl makes the signing test's throwaway certificates and answers its
# loopback time-stamp server. wixl and msitools' msibuild make the MSI at
# cpack; pkg-config and meson build the packaging test's pkg-config host.
# libclang-rt-19-dev: libFuzzer and the sanitizers' runtimes for the
# native fuzz targets (tests/fuzz).
PACKAGES=(cmake ninja-build g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 binutils-mingw-w64-i686
          binutils-mingw-w64-x86-64 mingw-w64-common clang-19 lld-19 llvm-19 binutils wine wine32:i386 wine64
          googletest python3 python3-pefile osslsigncode openssl wixl msitools pkg-config meson libclang-rt-19-dev)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        $SUDO dpkg --add-architecture i386
    fi
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
