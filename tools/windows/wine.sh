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
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would ask for a display.
export WINEDLLOVERRIDES="mscoree,mshtml="

WINE=/usr/lib/wine/wine64

if [ ! -f "$WINEPREFIX.ready" ]; then
    mkdir -p "$(dirname "$WINEPREFIX")"
    flock "$WINEPREFIX.lock" sh -c '
        [ -f "$WINEPREFIX.ready" ] && exit 0
        "$0" wineboot --init >/dev/null 2>&1 && touch "$WINEPREFIX.ready"' "$WINE"
fi

exec "$WINE" "$@"
