#!/usr/bin/env bash
# Installs the cross toolchain (clang, lld and llvm for the MinGW-w64 target,
# with MinGW-w64 GCC's runtime), Wine, GoogleTest sources and Python (the
# tests read the sample host's JSON with it) on a Debian machine.
# Idempotent: packages that are already there are not fetched again.
set -euo pipefail

# llvm: llvm-dlltool, which makes NUVOEM.lib, and llvm-readobj; clang and lld:
# the tests' hosts built in MSVC mode (clang --driver-mode=cl, lld-link),
# with MinGW-w64's headers (mingw-w64-common) as the system's.
PACKAGES=(cmake ninja-build g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 binutils-mingw-w64-i686
          binutils-mingw-w64-x86-64 mingw-w64-common clang lld llvm wine wine32:i386 wine64 googletest python3)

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
