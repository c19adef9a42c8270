#!/usr/bin/env bash
# Two copies of the source tree at different paths, each configured, built,
# installed and packed as a release is: every installed file and the
# archives must be the same bytes in both, and none may name either copy's folder.
# The copies live in a scratch folder of the tested build tree; the build
# that the other tests load is not touched.
set -uo pipefail
source_dir="$1"
build_dir="$2"      # the tested build tree, for its scratch folder
architecture="$3"   # x86 or x64
toolchain="$4"      # the project's toolchain file for this architecture
build_type="$5"
llvm_suffix="${6:-}"
work="$build_dir/reproducible-test"
# Different lengths and depths, so that no offset or padding hides a path.
copies=("$work/one/nuvoem" "$work/a-second-folder/deeper/NUVOEM-tree")
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The ZIP's time, as a packager gives it; the same for both copies.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null || echo 1700000000)
fi
export SOURCE_DATE_EPOCH

step() {  # step NAME LOG COMMAND...
    local name="$1" log="$2"; shift 2
    if "$@" >"$log" 2>&1; then return 0; fi
    echo "FAILED $name:"; tail -40 "$log"; exit 1
}

copy_tree() {  # copy_tree DESTINATION: the files git knows or would add, as they are now
    mkdir -p "$1"
    if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        (cd "$source_dir" && git ls-files -z --cached --others --exclude-standard) \
            | tar -C "$source_dir" --null --ignore-failed-read -T - -cf - 2>/dev/null | tar -C "$1" -xf -
    else
        tar -C "$source_dir" --exclude=./build -cf - . | tar -C "$1" -xf -
    fi
}

rm -rf "$work"
for copy in "${copies[@]}"; do
    copy_tree "$copy"
    build="$copy/build/$architecture"
    step "configure $copy" "$work/$(basename "$copy")-configure.log" \
        cmake -S "$copy" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$copy/cmake/$(basename "$toolchain")" \
              -DCMAKE_BUILD_TYPE="$build_type" -DNUVOEM_BUILD_TESTS=OFF -DNUVOEM_LLVM_SUFFIX="$llvm_suffix"
    step "build $copy" "$work/$(basename "$copy")-build.log" cmake --build "$build"
    step "install $copy" "$work/$(basename "$copy")-install.log" \
        cmake --install "$build" --prefix "$copy/build/prefix"
    step "cpack $copy" "$work/$(basename "$copy")-cpack.log" \
        cpack --config "$build/CPackConfig.cmake" -B "$copy/build/package"
done

first="${copies[0]}/build"
second="${copies[1]}/build"
files=$(cd "$first/prefix" && find . -type f | sort)
[ "$files" = "$(cd "$second/prefix" && find . -type f | sort)" ] || fail "the two copies install different files"
for file in $files; do
    cmp -s "$first/prefix/$file" "$second/prefix/$file" || fail "${file#./} differs between the copies"
    for copy in "${copies[@]}" "$source_dir"; do
        if { strings -a "$first/prefix/$file"; strings -a -el "$first/prefix/$file"; } | grep -F "$copy" >/dev/null; then
            fail "${file#./} names $copy"
        fi
    done
done

# The archives; the MSI is left out: wixl writes the time it ran and
# fresh product and package codes into it.
zips=("$first"/package/NUVOEM-*-"$architecture"-{runtime,development,symbols}.zip)
summary=""
for zip in "${zips[@]}"; do
    if [ ! -f "$zip" ]; then
        fail "no $(basename "$zip")"
        continue
    fi
    cmp -s "$zip" "$second/package/$(basename "$zip")" || fail "$(basename "$zip") differs between the copies"
    times=$(python3 -c "
import sys, time, zipfile
epoch = int(sys.argv[2])
expected = max(tuple(time.gmtime(epoch - epoch % 2))[:6], (1980, 1, 1, 0, 0, 0))
with zipfile.ZipFile(sys.argv[1]) as z:
    print(all(i.date_time == expected for i in z.infolist()), len(z.infolist()))" "$zip" "$SOURCE_DATE_EPOCH")
    [ "${times%% *}" = True ] || fail "$(basename "$zip")'s entries are not all at SOURCE_DATE_EPOCH $SOURCE_DATE_EPOCH"
    summary+="  $(basename "$zip") $(stat -c %s "$zip") bytes, ${times#* } entries"$'\n'
done

if [ $failures -eq 0 ]; then
    echo "the same bytes from ${copies[0]} and ${copies[1]}:"
    for file in $files; do printf '  %-48s %9d bytes\n' "${file#./}" "$(stat -c %s "$first/prefix/$file")"; done
    printf '%s' "$summary"
    echo "  every archive entry at $(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T') UTC"
fi
exit $failures
