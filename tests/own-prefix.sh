#!/usr/bin/env bash
# Runs one test command in a Wine prefix of its own, so that what the test
# lays at the makers' fixed paths (C:\System.SAV, partner.ini in the system
# folder, PSIP.INI under the common program files) meets no other test's
# files, and ctest runs such tests side by side.
#
# The prefix is made anew for every run as a hard-link copy of the clone's
# Wine template (tools/wine-prefix.sh); the test fails too when it, or
# Wine, wrote into the template through a link.
#
# own-prefix.sh PREFIX COMMAND...
set -uo pipefail
prefix="$1"
shift
. "$(dirname "$0")/../tools/wine-prefix.sh"

nuvoem_wine_boot "$prefix" || exit 1
# The prefix's wineserver goes with the test, also when ctest stops it.
trap nuvoem_wine_stop EXIT
"$@"
status=$?
nuvoem_wine_stop
nuvoem_wine_template_intact || status=1
exit $status
