#!/bin/sh
# Runs a Windows program under Wine in the given prefix: wine.sh PREFIX PROGRAM [ARGUMENTS...]
#
# The prefix is created on first use, under a lock, because CTest and test discovery may start
# several programs at once. Only the programs that open the editor need a display ($DISPLAY, as
# run-tests.sh provides it); the rest never open a window.
set -eu

WINEPREFIX=$1
shift
export WINEPREFIX
# Wine's own error messages (a DLL or program that does not load, a crash, a desktop that does not
# start) go to the program's standard error, so that a test which fails before it prints anything
# still says why; only its notes on what it has not implemented are left out.
export WINEDEBUG=fixme-all
# No Mono or Gecko: nothing here needs them, and their installers would ask for a display.
export WINEDLLOVERRIDES="mscoree,mshtml="

# Without address space randomisation. Wine's loader keeps the top 32 MB of the address space for
# itself, but the kernel places the stack there in about one start of 1500; Wine then lays its own
# tables into the small range beside Windows' shared user data page, and the program ends before
# it starts ("failed to map the shared user data", status 1). The fixed layout keeps the stack
# above that range every time.
WINE="setarch $(uname -m) --addr-no-randomize /usr/lib/wine/wine64"

if [ ! -f "$WINEPREFIX.ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    # Wine's services, started here, keep the output they were given open: a file, not the pipe of
    # whoever called first, which would wait for them.
    flock "$WINEPREFIX.lock" sh -c '
        [ -f "$WINEPREFIX.ready" ] && exit 0
        if ! $0 wineboot --init >"$WINEPREFIX.log" 2>&1; then
            echo "wine.sh: could not create the Wine prefix $WINEPREFIX:" >&2
            cat "$WINEPREFIX.log" >&2
            exit 1
        fi
        touch "$WINEPREFIX.ready"' "$WINE"
fi

exec $WINE "$@"
