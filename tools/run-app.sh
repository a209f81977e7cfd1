#!/usr/bin/env bash
# Starts korvane.exe under Wine, waits for its window and writes a PNG screenshot of it. On the
# user's display the program then runs until it is closed; on a private Xvfb (no $DISPLAY was
# given) nobody can use it, so it is closed after the screenshot, and the run has succeeded when
# the screenshot was taken. At another scale than 100 % (KORVANE_DPI, see tools/wine-env.sh) the
# screenshot's name says the DPI: korvane-window-dpi144.png.
set -u
exe=$1 shot=$2
here=$(cd "$(dirname "$0")/.." && pwd)
[ "${KORVANE_DPI:-96}" = 96 ] || shot=${shot%.png}-dpi$KORVANE_DPI.png
"$here/tools/wine-run.sh" "$exe" &
app=$!
for _ in $(seq 1 100); do
  id=$(xwininfo -root -tree 2>/dev/null | grep '"Korvane"' | head -n 1 | awk '{print $1}')
  [ -n "$id" ] && break
  sleep 0.1
done
if [ -n "${id:-}" ]; then
  # The pointer away from the window: over the picture box its tooltip would lie over the window.
  xdotool mousemove 0 0 2>/dev/null
  sleep 1
  mkdir -p "$(dirname "$shot")"
  import -window "$id" "$shot" 2>/dev/null || import -window root -crop 163x306+430+231 "$shot"
  echo "screenshot: $shot"
fi
if [ -n "${KORVANE_OWN_DISPLAY:-}" ]; then
  echo "no display of your own: the window was shown on a private Xvfb and is closed again"
  kill $app 2>/dev/null
  wait $app 2>/dev/null
  [ -n "${id:-}" ] && [ -f "$shot" ]
  exit
fi
wait $app
