#!/usr/bin/env bash
# Makes the README's pictures from the real program under Wine (inside tools/with-display.sh;
# `make readme-pictures` writes them into docs/): the window with a picture dropped on it at 100,
# 150 and 200 %, the two images of an avatar it generated, a 4:3 photo's avatar stretched and with
# a chosen square, and a sideways photo's avatar turned upright. Run it again whenever the window
# changes. The pointer is put away from the window before each screenshot: over the picture box
# its tooltip would lie over the window.
#   tools/readme-pictures.sh WINDOWS_BUILD_DIR OUT_DIR
set -eu
windows=$1 out=$2
here=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A picture of our own: a seeded plasma with a soft vignette.
convert -size 320x320 -seed 7 plasma:'#ffb36b-#3b6fd6' \( -size 320x320 radial-gradient:white-'#203050' \) \
  -compose multiply -composite -quality 92 "$work/sample.jpg"

# The window with the sample dropped on it, at one display scale (each in its own prefix, made
# by tools/with-display.sh), screenshot to $2.
window_with_sample() {
  local dpi=$1 shot=$2
  KORVANE_DPI=$dpi "$here/tools/with-display.sh" bash -c '
    "$1/tools/wine-run.sh" "$2/korvane.exe" &
    app=$!
    for _ in $(seq 1 150); do
      id=$(xwininfo -root -tree 2>/dev/null | grep "\"Korvane\"" | head -n 1 | awk "{print \$1}")
      [ -n "$id" ] && break
      sleep 0.1
    done
    [ -n "${id:-}" ] || { echo "readme-pictures: no window" >&2; exit 1; }
    sleep 1
    "$2/xdnd-drop" --title Korvane --x 60 --y 60 "$3"
    xdotool mousemove 0 0
    sleep 2
    import -window "$id" "$4"
    kill $app 2>/dev/null || true
    wait $app 2>/dev/null || true' _ "$here" "$windows" "$work/sample.jpg" "$shot"
}
window_with_sample 96 "$out/window-with-picture.png"
cp "$out/window-with-picture.png" "$out/window-100.png"
window_with_sample 144 "$out/window-150.png"
window_with_sample 192 "$out/window-200.png"

# An avatar as the program writes it: the end-to-end test's, split at the first image's size.
"$here/tools/wine-run.sh" "$windows/avatar_end_to_end_test.exe" --gtest_filter='*ImportThenGenerate*' >/dev/null 2>&1 || true
avatar=$(ls -t "$WINEPREFIX"/drive_c/users/*/Temp/korvane-avatar_end_to_end_test.exe-*/second.jpg 2>/dev/null | head -n 1)
[ -n "$avatar" ] || { echo "readme-pictures: no avatar" >&2; exit 1; }
first=$(od -An -tu4 -j2 -N4 "$avatar" | tr -d ' ')
head -c "$first" "$avatar" >"$work/frame.bmp"
tail -c +"$((first + 1))" "$avatar" >"$work/badge.bmp"
convert "$work/frame.bmp" "$out/avatar-frame.png"
convert "$work/badge.bmp" "$out/avatar-badge.png"
# A 4:3 photo of our own, a face off centre, as korvane-avatar makes it stretched and squared.
convert -size 640x480 gradient:'#9cc8f0'-'#f4f0e0' \
  -fill '#5c9a4a' -draw 'rectangle 0,360 640,480' \
  -fill '#f2c9a0' -stroke '#8a5a3a' -strokewidth 4 -draw 'circle 400,220 400,110' \
  -fill '#3a2a20' -stroke none -draw 'circle 362,200 362,214' -draw 'circle 438,200 438,214' \
  -fill none -stroke '#a0403a' -strokewidth 8 -draw 'arc 350,220 450,290 20,160' \
  -quality 92 "$work/photo.jpg"
convert "$work/photo.jpg" -resize 200x150 "$out/photo-4x3.png"
for how in stretched square; do
  options=()
  [ $how = square ] && options=(--square 270,90,260)
  "$here/tools/wine-run.sh" "$windows/korvane-avatar.exe" "${options[@]}" "$work/photo.jpg" "$work/$how.bmp"
  first=$(od -An -tu4 -j2 -N4 "$work/$how.bmp" | tr -d ' ')
  head -c "$first" "$work/$how.bmp" >"$work/$how-frame.bmp"
  convert "$work/$how-frame.bmp" "$out/avatar-$how.png"
done
# A photo lying on its side, as a scanner or a camera that wrote no orientation gives it, and its
# avatar turned upright with --turn 90.
convert "$work/photo.jpg" -rotate -90 -quality 92 "$work/sideways.jpg"
convert "$work/sideways.jpg" -resize 113x150 "$out/photo-sideways.png"
"$here/tools/wine-run.sh" "$windows/korvane-avatar.exe" --turn 90 --cover "$work/sideways.jpg" "$work/turned.bmp"
first=$(od -An -tu4 -j2 -N4 "$work/turned.bmp" | tr -d ' ')
head -c "$first" "$work/turned.bmp" >"$work/turned-frame.bmp"
convert "$work/turned-frame.bmp" "$out/avatar-turned.png"
echo "readme pictures in $out"
