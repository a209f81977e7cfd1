#!/usr/bin/env bash
# Runs a command with an X display and the project's Wine prefix ready.
# Without $DISPLAY it starts its own Xvfb (1024 x 768 x 24) on a free display number and stops it
# at the end. KORVANE_LANG chooses the locale, zh_CN.UTF-8 by default; each locale has its own
# prefix, build/wineprefix for the default and build/wineprefix-en_US and so on for others, made on
# first use (tools/wine-env.sh). Tests that choose another locale start its prefix when they run;
# every Wine server started meanwhile is stopped at the end.
set -u
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tools/wine-env.sh"
KORVANE_WINE_SESSION=$(mktemp -d)
export KORVANE_WINE_SESSION

xvfb_pid=
cleanup() {
  while read -r prefix; do
    WINEPREFIX=$prefix wineserver -k >/dev/null 2>&1
  done 2>/dev/null <"$KORVANE_WINE_SESSION/prefixes"
  rm -rf "$KORVANE_WINE_SESSION"
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" >/dev/null 2>&1
  [ -n "$xvfb_pid" ] && wait "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 91 140); do
    [ -e /tmp/.X11-unix/X$n ] || [ -e /tmp/.X$n-lock ] && continue
    Xvfb :$n -screen 0 1024x768x24 -nolisten tcp -ac >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 1 100); do
      [ -e /tmp/.X11-unix/X$n ] && break
      sleep 0.05
    done
    if kill -0 "$xvfb_pid" 2>/dev/null; then export DISPLAY=:$n KORVANE_OWN_DISPLAY=1; break; fi
    xvfb_pid=
  done
  [ -n "${DISPLAY:-}" ] || { echo "with-display: could not start Xvfb" >&2; exit 1; }
fi

korvane_start_prefix
"$@"
