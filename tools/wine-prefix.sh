# Sourced by the run and test commands: a scratch Wine prefix inside the
# build tree, booted once, with a persistent wineserver.
#
# wineboot and wineserver are started with every standard stream redirected:
# Wine's background services would otherwise inherit the caller's output
# pipe, and ctest (or a pipe into tee) would wait for them forever.

nuvoem_wine_env() {
    export WINEPREFIX="$1"
    export WINEDEBUG=-all
    # winedbg off: a fault ends the program instead of waiting in the
    # debugger. mscoree/mshtml off: no Mono or Gecko installer at boot.
    export WINEDLLOVERRIDES="winedbg.exe=d;mscoree=d;mshtml=d"
}

nuvoem_wine_boot() {
    nuvoem_wine_env "$1"
    mkdir -p "$(dirname "$WINEPREFIX")"
    local log="$WINEPREFIX.boot.log"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        echo "-- booting Wine prefix $WINEPREFIX" >&2
    fi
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
