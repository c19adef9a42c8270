#!/usr/bin/env bash
# The library's includes run one way: runtime/ at the floor, support/ and
# framework/ on it, oeminfo/ on both, vendors/ on top. The build gives each layer the include
# folders of its own layer and those below only, and the library names its
# headers by file alone, so a wrong-way include does not compile; a path in
# an include ("../vendors/...") would get round that, and fails here.
set -uo pipefail
source_dir="$1"
declare -A reach=(
    [runtime]="runtime"
    [support]="support runtime"
    [framework]="framework runtime"
    [oeminfo]="oeminfo framework support runtime"
    [vendors]="vendors oeminfo framework support runtime"
)
failures=0
for layer in runtime support framework oeminfo vendors; do
    for file in "$source_dir/$layer"/*.h "$source_dir/$layer"/*.cpp; do
        [ -f "$file" ] || continue
        while read -r name; do
            where="${file#"$source_dir"/}"
            if [[ "$name" == */* ]]; then
                echo "FAILED $where: includes \"$name\" by a path"; failures=$((failures + 1)); continue
            fi
            found=""
            for folder in ${reach[$layer]} include; do
                [ -f "$source_dir/$folder/$name" ] && found="$folder"
            done
            if [ -z "$found" ]; then
                echo "FAILED $where: \"$name\" is not in $layer/ or a layer below it"; failures=$((failures + 1))
            fi
        done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
    done
done
[ $failures -eq 0 ] && echo "ok every include of the library names a file of its own layer or one below"
exit $failures
