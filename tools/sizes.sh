#!/usr/bin/env bash
# The byte sizes of the files that ship (the install's bin/ folder), as a
# build tree holds them: the figures the docs quote come from here, so
# they are never older than the build.
#
# sizes.sh [BUILD-TREE...]   (default: every build/<preset> holding NUVOEM.dll)
set -euo pipefail
cd "$(dirname "$0")/.."

trees=("$@")
if [ ${#trees[@]} -eq 0 ]; then
    for tree in build/*/; do
        [ -f "$tree/NUVOEM.dll" ] && trees+=("${tree%/}")
    done
fi
[ ${#trees[@]} -gt 0 ] || { echo "sizes.sh: no build tree holds NUVOEM.dll; build a preset first" >&2; exit 1; }

printf '%-24s %-16s %12s\n' "build tree" file bytes
for tree in "${trees[@]}"; do
    for file in NUVOEM.dll NUVOEM.pdb nuvoem-tag.exe nuvoem-tag.pdb; do
        [ -f "$tree/$file" ] || { echo "sizes.sh: $tree/$file is missing" >&2; exit 1; }
        # Thousands separated by commas, as the docs write them.
        printf '%-24s %-16s %12s\n' "$tree" "$file" \
            "$(stat -c %s "$tree/$file" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta')"
    done
done
