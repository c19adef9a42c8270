#!/usr/bin/env bash
# Builds the native fuzz targets of the library's pure parsers with clang's
# libFuzzer, AddressSanitizer and UBSan (Debian's clang-19 and
# libclang-rt-19-dev) and runs each for SECONDS seconds from its seed
# corpus. Any finding, leak or sanitizer report fails the run.
#
# run-fuzz.sh SOURCE_DIR BUILD_DIR SECONDS
set -euo pipefail
source_dir="$1"
build_dir="$2"
seconds="$3"
clang=${NUVOEM_FUZZ_CLANG:-clang++-19}
mkdir -p "$build_dir"

# The parsers' own sources, against the shim of the public header; every
# sanitizer finding ends the run.
flags=(-std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -I"$source_dir/tests/fuzz/shim" -I"$source_dir/oeminfo" -I"$source_dir/support" -I"$source_dir/vendors")

build_target() {
    local name="$1"
    shift
    "$clang" "${flags[@]}" "$@" -o "$build_dir/$name"
}
build_target smbios-fuzz "$source_dir/tests/fuzz/SmbiosFuzz.cpp" "$source_dir/oeminfo/SmbiosTable.cpp"
build_target brand-value-fuzz "$source_dir/tests/fuzz/BrandValueFuzz.cpp" "$source_dir/vendors/BrandFileValue.cpp"
build_target psip-line-fuzz "$source_dir/tests/fuzz/PsipLineFuzz.cpp"

status=0
for target in smbios-fuzz brand-value-fuzz psip-line-fuzz; do
    corpus="$build_dir/$target-corpus"
    mkdir -p "$corpus"
    cp -n "$source_dir/tests/fuzz/seeds/$target"/* "$corpus/" 2>/dev/null || true
    echo "== $target: $seconds s"
    if ! "$build_dir/$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$build_dir/$target-" \
            "$corpus" 2>"$build_dir/$target.log"; then
        tail -n 40 "$build_dir/$target.log"
        status=1
    else
        grep -E "stat::number_of_executed_units|cov:" "$build_dir/$target.log" | tail -n 2
    fi
done
exit $status
