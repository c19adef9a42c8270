# Sourced by the run, test and benchmark commands and the tests' scripts:
# scratch Wine prefixes inside the build tree, each a hard-link copy of one
# booted template per clone, started with a persistent wineserver.
#
# wineboot and wineserver are started with every standard stream redirected:
# Wine's background services would otherwise inherit the caller's output
# pipe, and ctest (or a pipe into tee) would wait for them forever.

# Where the clone's template lives. Hard links need the prefixes on the
# same file system; elsewhere a prefix is a full copy.
: "${NUVOEM_WINE_TEMPLATES:=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build/wine-template}"
# Raised whenever the template is booted differently (environment, steps),
# so that an old template is booted again.
nuvoem_template_layout=1

nuvoem_wine_env() {
    export WINEPREFIX="$1"
    export WINEDEBUG=-all
    # winedbg off: a fault ends the program instead of waiting in the
    # debugger. mscoree/mshtml off: no Mono or Gecko installer at boot.
    export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
}

# The template's path for the installed Wine: a new Wine version, or a new
# layout, boots a template of its own.
nuvoem_wine_template_path() {
    local version
    version=$(wine --version </dev/null 2>/dev/null) || { echo "wine-prefix.sh: wine does not run" >&2; return 1; }
    printf '%s/%s-layout%s\n' "$NUVOEM_WINE_TEMPLATES" "$(printf '%s' "$version" | tr -cs 'A-Za-z0-9.~+-' '_')" \
        "$nuvoem_template_layout"
}

# Prints the template's path; boots it first when it is not ready (once per
# clone: the first caller boots, the others wait on the lock), removing the
# templates of other Wine versions.
nuvoem_wine_template() {
    local template
    template=$(nuvoem_wine_template_path) || return 1
    mkdir -p "$NUVOEM_WINE_TEMPLATES"
    (
        flock 9
        [ -f "$template.ready" ] && exit 0
        find "$NUVOEM_WINE_TEMPLATES" -mindepth 1 -maxdepth 1 ! -name lock -exec rm -rf {} +
        nuvoem_wine_env "$template"
        echo "-- booting the Wine template $template" >&2
        # --wait: the wineserver writes the registry out as it ends.
        { wineboot --init && wineserver --wait; } </dev/null >"$template.boot.log" 2>&1
        [ -f "$template/system.reg" ] || { cat "$template.boot.log" >&2; exit 1; }
        # Nothing may change the template after this stamp (nuvoem_wine_template_intact).
        touch "$template.ready"
    ) 9>"$NUVOEM_WINE_TEMPLATES/lock" || return 1
    printf '%s\n' "$template"
}

# Makes PREFIX anew as a copy of the template: hard links to its files
# (1.3 GB of DLLs that Wine and the tests only read), and copies of their
# own of the files Wine rewrites in place at every start: the registry
# files, which the wineserver writes back as it ends, and the update stamp,
# which wineboot rewrites when it updates the prefix.
nuvoem_wine_copy() {
    local prefix template f
    prefix=$(realpath -m "$1")
    template=$(nuvoem_wine_template) || return 1
    # A wineserver still serving an old copy would outlive it.
    [ -d "$prefix" ] && WINEPREFIX="$prefix" wineserver --kill </dev/null >/dev/null 2>&1
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    if ! cp -al "$template" "$prefix" 2>/dev/null; then
        echo "-- $prefix: not on the template's file system, a full copy" >&2
        rm -rf "$prefix"
        cp -a "$template" "$prefix" || return 1
    fi
    for f in "$template"/*.reg "$template/.update-timestamp"; do
        cp --remove-destination "$f" "$prefix/" || return 1
    done
}

# Fails, naming them, when files of the template changed after its boot: a
# test or Wine wrote a prefix's hard-linked file in place, and so the
# template and every other prefix.
nuvoem_wine_template_intact() {
    local template changed
    template=$(nuvoem_wine_template_path) || return 1
    [ -f "$template.ready" ] || return 0
    changed=$(find "$template" -newer "$template.ready" \( -type f -o -type l \) | head -n 5)
    [ -z "$changed" ] && return 0
    printf 'wine-prefix.sh: written through a hard link into the Wine template (remove %s):\n%s\n' \
        "$NUVOEM_WINE_TEMPLATES" "$changed" >&2
    return 1
}

# Makes PREFIX anew from the template and starts it.
nuvoem_wine_boot() {
    nuvoem_wine_copy "$1" || return 1
    nuvoem_wine_env "$(realpath -m "$1")"
    local log="$WINEPREFIX.boot.log"
    wineboot --init </dev/null >"$log" 2>&1 || { cat "$log"; return 1; }
    wineserver --persistent </dev/null >>"$log" 2>&1 &
    # Wait until the prefix answers.
    wine cmd /c exit </dev/null >>"$log" 2>&1 || { cat "$log"; return 1; }
}

nuvoem_wine_stop() {
    wineserver --kill </dev/null >/dev/null 2>&1 || true
}

# Lays the maker files of a folder (Brand.ini, partner.ini, PSIP.INI) where
# the readers look in the booted prefix. A 32-bit program in a 64-bit prefix
# sees C:\windows\system32 as syswow64 and the common program files folder
# as "Program Files (x86)\Common Files", so the files go to both places.
nuvoem_lay_maker_files() {
    local examples="$1" drive_c="$WINEPREFIX/drive_c" dir
    mkdir -p "$drive_c/System.SAV"
    cp "$examples/Brand.ini" "$drive_c/System.SAV/Brand.ini"
    for dir in system32 syswow64; do
        [ -d "$drive_c/windows/$dir" ] && cp "$examples/partner.ini" "$drive_c/windows/$dir/partner.ini"
    done
    for dir in "Program Files/Common Files" "Program Files (x86)/Common Files"; do
        mkdir -p "$drive_c/$dir/intel"
        cp "$examples/PSIP.INI" "$drive_c/$dir/intel/PSIP.INI"
    done
}

# Removes them again.
nuvoem_remove_maker_files() {
    local drive_c="$WINEPREFIX/drive_c"
    rm -rf "$drive_c/System.SAV" "$drive_c/windows/system32/partner.ini" "$drive_c/windows/syswow64/partner.ini" \
           "$drive_c/Program Files/Common Files/intel" "$drive_c/Program Files (x86)/Common Files/intel"
}
