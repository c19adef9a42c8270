#!/usr/bin/env bash
# The MSI as Windows Installer takes it, under Wine's msiexec in the test's
# own prefix: the tested build's MSI installs under the architecture's
# Program Files with the images' versions in the File table, and its tool
# runs; the next build (build number + 1, built here) upgrades it in place,
# leaving one entry in Add/Remove Programs and its own DLL; uninstalling
# leaves no file, folder or entry.
set -uo pipefail
source_dir="$1"
build_dir="$2"      # the tested build tree
architecture="$3"   # x86 or x64
toolchain="$4"      # the project's toolchain file for this architecture
version="$5"        # the tested build's version, major.minor.patch.build
work="$build_dir/msi-test"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
ok() { echo "ok $*"; }

step() {  # step NAME LOG COMMAND...
    local name="$1" log="$2"; shift 2
    if "$@" >"$log" 2>&1; then return 0; fi
    echo "FAILED $name:"; tail -40 "$log"; exit 1
}

if [ "$architecture" = x86 ]; then
    program_files="Program Files (x86)"; program_files_id=ProgramFilesFolder
else
    program_files="Program Files"; program_files_id=ProgramFiles64Folder
fi
installed="$WINEPREFIX/drive_c/$program_files/NUVOEM"
next_version="${version%.*}.$(( ${version##*.} + 1 ))"

# The entries Add/Remove Programs shows for NUVOEM.
entries() { wine uninstaller --list </dev/null 2>/dev/null | tr -d '\r' | grep -c "|||NUVOEM ($architecture)$"; }
tool_version() { wine "$installed/bin/nuvoem-tag.exe" --version </dev/null 2>&1 | tr -d '\r' | head -1; }
msiexec() { wine msiexec "$1" "$(winepath -w "$2" 2>/dev/null)" /qn </dev/null; }

rm -rf "$work"
mkdir -p "$work"
step "cpack" "$work/cpack.log" cpack --config "$build_dir/CPackConfig.cmake" -B "$work/package"
msi="$work/package/NUVOEM-$version-$architecture.msi"
[ -f "$msi" ] || { fail "no $(basename "$msi")"; exit 1; }

# The File table carries the images' versions; the folder is the
# architecture's Program Files.
file_table=$(msiinfo export "$msi" File | tr -d '\r')
for image in NUVOEM.dll nuvoem-tag.exe; do
    row=$(printf '%s\n' "$file_table" | awk -F'\t' -v n="$image" '$3 == n {print $5 " " $6}')
    [ "$row" = "$version 1033" ] && ok "File table: $image version $row" || fail "File table: $image has '$row'"
done
# On x64 each component is a 64-bit one (msidbComponentAttributes64bit).
expected_bits=$([ "$architecture" = x64 ] && echo 256 || echo 0)
bits=$(msiinfo export "$msi" Component | tr -d '\r' | awk -F'\t' 'NR > 3 {print ($4 % 512 >= 256) ? 256 : 0}' | sort -u | tr '\n' ' ')
[ "$bits" = "$expected_bits " ] && ok "every component's 64-bit attribute is $expected_bits" \
    || fail "the components' 64-bit attributes: $bits"
msiinfo export "$msi" Directory | tr -d '\r' | grep -q "^INSTALLDIR	$program_files_id	NUVOEM$" \
    && ok "installs into $program_files_id\\NUVOEM" || fail "INSTALLDIR is not under $program_files_id"

step "install $version" "$work/install.log" msiexec /i "$msi"
[ "$(tool_version)" = "nuvoem-tag $version" ] && ok "installed: $program_files\\NUVOEM\\bin\\nuvoem-tag.exe says $(tool_version)" \
    || fail "the installed tool says '$(tool_version)'"
[ "$(entries)" = 1 ] || fail "$(entries) entries in Add/Remove Programs after the install"

# The next build, as a pipeline stamps it.
step "next build: configure" "$work/next-configure.log" \
    cmake -S "$source_dir" -B "$work/next" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
          -DNUVOEM_BUILD_TESTS=OFF -DNUVOEM_BUILD_NUMBER="${next_version##*.}"
step "next build: build" "$work/next-build.log" cmake --build "$work/next"
step "next build: cpack" "$work/next-cpack.log" cpack --config "$work/next/CPackConfig.cmake" -B "$work/next-package"
step "upgrade to $next_version" "$work/upgrade.log" msiexec /i "$work/next-package/NUVOEM-$next_version-$architecture.msi"
if [ "$(entries)" = 1 ] && [ "$(tool_version)" = "nuvoem-tag $next_version" ] \
   && wine "$installed/bin/nuvoem-tag.exe" --version </dev/null 2>&1 | grep -q "^NUVOEM.dll $next_version "; then
    ok "upgraded to $next_version: one entry in Add/Remove Programs, the new tool and DLL in place"
else
    fail "after the upgrade: $(entries) entries, the tool says '$(tool_version)'"
fi

step "uninstall" "$work/uninstall.log" msiexec /x "$work/next-package/NUVOEM-$next_version-$architecture.msi"
left=$( { [ -e "$installed" ] && echo "$installed"; wine reg query 'HKLM\Software\Classes\Installer\Products' /s </dev/null 2>/dev/null \
          | tr -d '\r' | grep -i nuvoem; } )
if [ "$(entries)" = 0 ] && [ -z "$left" ]; then
    ok "uninstalled: no entry, no folder, no product registration left"
else
    fail "after the uninstall: $(entries) entries; left: $left"
fi
exit $failures
