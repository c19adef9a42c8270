#!/usr/bin/env bash
# On x86, clang and GCC disagree on passing an empty class by value: clang
# passes nothing, GCC a 4-byte stack slot (x64 gives both a slot). GCC's
# libstdc++, linked statically, instantiates and calls members that take
# one (basic_string::_M_construct with std::forward_iterator_tag, ...);
# when a clang object also holds an out-of-line copy of such a member, the
# linker keeps one copy, and the calls of the other compiler's code leave
# the stack four bytes off: a crash on return (at -Os clang stops inlining
# basic_string's constructors, and four test programs crashed so).
#
# Fails when an object of the build defines a function that libstdc++.a
# defines too and that takes an empty class by value; first shows that it
# sees the probe object, which holds one on purpose.
#
# check-empty-argument-abi.sh NM LIBSTDCXX PROBE_OBJECT BUILD_DIR
set -uo pipefail
nm="$1"
libstdcxx="$2"
probe="$3"
build_dir="$4"

# Empty classes of the standard library passed by value, as they mangle
# (a reference or pointer to one mangles with R, O or P before it).
empty='(^|[^RPOK])(St1[89]_?[a-z_]*iterator_tag|St2[06]_?[a-z_]*iterator_tag|St17integral_constant|St11__true_type|St12__false_type)'

defined() {
    "$nm" --defined-only "$@" 2>/dev/null | awk '$2 ~ /^[TW]$/ {print $3}' | sort -u
}

shared=$(mktemp)
trap 'rm -f "$shared"' EXIT
defined "$libstdcxx" | grep -E "$empty" >"$shared"

status=0
if ! defined "$probe" | grep -qxFf "$shared"; then
    echo "check-empty-argument-abi: the probe's copy is not seen: the check no longer finds the fault" >&2
    status=1
fi

found=0
while IFS= read -r -d '' object; do
    [ "$object" -ef "$probe" ] && continue
    clash=$(defined "$object" | grep -xFf "$shared")
    if [ -n "$clash" ]; then
        found=1
        echo "$object holds libstdc++'s own:" >&2
        printf '    %s\n' $clash >&2
    fi
done < <(find "$build_dir" -path '*CMakeFiles*' -name '*.obj' -print0)
if [ "$found" -ne 0 ]; then
    echo "check-empty-argument-abi: clang objects define members that GCC's libstdc++ calls with another" \
         "argument layout on x86 (see the comment at the top of this script)" >&2
    status=1
fi
exit $status
