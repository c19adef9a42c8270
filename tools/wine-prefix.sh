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
        echo "-- booting Wine prefix $WINEPREFIX"
    fi
    wineboot --init </dev/null >"$log" 2>&1 || { cat "$log"; return 1; }
    wineserver --persistent </dev/null >>"$log" 2>&1 &
    # Wait until the prefix answers.
    wine cmd /c exit </dev/null >>"$log" 2>&1 || { cat "$log"; return 1; }
}

nuvoem_wine_stop() {
    wineserver --kill </dev/null >/dev/null 2>&1 || true
}
