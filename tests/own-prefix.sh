#!/usr/bin/env bash
# Runs one test command in a Wine prefix of its own, so that what the test
# lays at the makers' fixed paths (C:\System.SAV, partner.ini in the system
# folder, PSIP.INI under the common program files) meets no other test's
# files, and ctest runs such tests side by side.
#
# The prefix is made anew for every run from a template in the same folder,
# booted once per build tree by whichever test comes first. The template's
# files are hard links (1.3 GB of DLLs, which the tests only read); the
# files Wine rewrites in place are copies of their own.
#
# own-prefix.sh PREFIX COMMAND...
set -uo pipefail
prefix="$1"
shift
template="$(dirname "$prefix")/template"
. "$(dirname "$0")/../tools/wine-prefix.sh"

mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ ! -f "$template/system.reg" ]; then
        rm -rf "$template"
        nuvoem_wine_env "$template"
        echo "-- booting the template Wine prefix $template"
        # --wait: the wineserver writes the registry out as it ends.
        { wineboot --init && wineserver --wait; } </dev/null >"$template.boot.log" 2>&1
    fi
    [ -f "$template/system.reg" ] || { cat "$template.boot.log"; exit 1; }
) 9>"$template.lock" || exit 1

rm -rf "$prefix"
cp -al "$template" "$prefix" || exit 1
for f in "$template"/*.reg "$template/.update-timestamp"; do
    cp --remove-destination "$f" "$prefix/" || exit 1
done
nuvoem_wine_boot "$prefix" || exit 1
# The prefix's wineserver goes with the test, also when ctest stops it.
trap nuvoem_wine_stop EXIT
"$@"
