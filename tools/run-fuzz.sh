#!/usr/bin/env bash
# Runs each decoder's libFuzzer target for SECONDS, one at a time, and prints for each its
# executions and the time it ran. The corpus of every target lives in BUILD_DIR/corpus/<target>
# and grows across runs; it is seeded with small pictures of every kind made here by ImageMagick.
#   tools/run-fuzz.sh BUILD_DIR SECONDS [TARGET...]   (all targets when none are named)
set -u
cd "$(dirname "$0")/.."
build=${1:?usage: run-fuzz.sh BUILD_DIR SECONDS [TARGET...]} seconds=${2:?usage: run-fuzz.sh BUILD_DIR SECONDS [TARGET...]}
shift 2
only=" $* "
seeds=$build/fuzz-seeds
corpus=$build/corpus

make_seeds() {
  mkdir -p "$seeds"
  local s=$seeds
  local img="-size 13x7 gradient:red-blue"
  convert $img -type truecolor bmp3:"$s/bmp24.bmp"
  convert $img -colors 200 -type palette bmp3:"$s/bmp8.bmp"
  convert $img -colors 12 -compress none -type palette -define bmp:format=bmp3 "$s/bmp4.bmp"
  convert $img -monochrome bmp3:"$s/bmp1.bmp"
  convert $img -colors 9 -type palette bmp:"$s/bmp8v5.bmp"  # 124-byte header
  convert $img -quality 80 "$s/base.jpg"
  convert -size 24x17 plasma:fractal -seed 1 -interlace plane -quality 70 "$s/progressive.jpg" 2>/dev/null ||
    convert $img -interlace plane "$s/progressive.jpg"
  convert $img -colorspace gray "$s/grey.jpg"
  convert $img -sampling-factor 2x2 -quality 50 "$s/subsampled.jpg"
  head -c 200 "$s/base.jpg" >"$s/truncated.jpg"
  # EXIF blocks: orientation 6 in either byte order, alone and in front of a JPEG's markers.
  printf 'Exif\0\0II*\0\010\0\0\0\001\0\022\001\003\0\001\0\0\0\006\0\0\0\0\0\0\0' >"$s/ii.exif"
  printf 'Exif\0\0MM\0*\0\0\0\010\0\001\001\022\0\003\0\0\0\001\0\006\0\0\0\0\0\0' >"$s/mm.exif"
  { printf '\377\330\377\341\0\042'; cat "$s/ii.exif"; tail -c +3 "$s/base.jpg"; } >"$s/oriented.jpg"
  convert $img -colors 16 "$s/still.gif"
  convert -delay 10 -dispose previous $img \( -size 5x4 xc:green -transparent green \) -page +3+2 \
    \( -size 6x6 gradient:yellow-black -interlace gif \) -loop 0 "$s/animated.gif"
  convert $img -colors 30 -type palette "$s/p8.pcx"
  convert $img -monochrome "$s/p1.pcx"
  convert $img -resize 32x32! -colors 16 "$s/icon.ico"
  convert $img -resize 16x16! -colors 16 "$s/small.ico"
  # A cursor file is an icon file with type word 2.
  cp "$s/icon.ico" "$s/cursor.cur" && printf '\002' | dd of="$s/cursor.cur" bs=1 seek=2 conv=notrunc status=none
  # PNG: libpng's own test pictures, and animated ones of every disposal and blend made by Pillow.
  for f in build/src/libpng/contrib/pngsuite/*.png build/src/libpng/contrib/pngsuite/interlaced/*.png \
    build/src/libpng/contrib/testpngs/*.png build/src/libpng/contrib/testpngs/crashers/*.png; do
    [ -f "$f" ] && cp "$f" "$s/png-$(basename "$f")"
  done
  /usr/bin/python3 - "$s" <<'PY'
import sys
from PIL import Image
out = sys.argv[1]
frames = [Image.new("RGBA", (12, 9), (255, 0, 0, 255)), Image.new("RGBA", (12, 9), (0, 0, 255, 128)),
          Image.new("RGBA", (12, 9), (0, 255, 0, 0))]
frames[1].paste((0, 255, 0, 200), (2, 2, 6, 5))
for dispose in range(3):
    for blend in range(2):
        frames[0].save("%s/anim-%d%d.apng" % (out, dispose, blend), save_all=True, append_images=frames[1:],
                       duration=[100, 0, 30], loop=2, disposal=dispose, blend=blend)
frames[0].save("%s/anim-default.apng" % out, save_all=True, append_images=frames[1:], default_image=True)
PY
}

seed_target() {  # target, then the seed name patterns it starts from
  local target=$1; shift
  mkdir -p "$corpus/$target"
  for pattern in "$@"; do cp "$seeds"/$pattern "$corpus/$target/" 2>/dev/null; done
}

# WebP seeds, made by libwebp's own tools: lossy, lossless, with alpha, with an EXIF chunk, an
# animation of three frames with both dispose and both blend rules, and the source package's
# sample file.
make_webp_seeds() {
  local s=$seeds/webp
  mkdir -p "$s"
  convert -size 13x7 gradient:red-blue "$s/source.png"
  convert -size 9x6 gradient:yellow-none PNG32:"$s/alpha.png"
  cwebp -quiet -q 70 "$s/source.png" -o "$s/lossy.webp"
  cwebp -quiet -lossless "$s/source.png" -o "$s/lossless.webp"
  cwebp -quiet -q 70 "$s/alpha.png" -o "$s/lossy-alpha.webp"
  cwebp -quiet -lossless "$s/alpha.png" -o "$s/lossless-alpha.webp"
  printf 'II*\0\010\0\0\0\001\0\022\001\003\0\001\0\0\0\006\0\0\0\0\0\0\0' >"$s/orientation.tiff"
  webpmux -set exif "$s/orientation.tiff" "$s/lossy-alpha.webp" -o "$s/exif.webp" >/dev/null 2>&1
  webpmux -frame "$s/lossless.webp" +80+0+0+1-b -frame "$s/lossy-alpha.webp" +0+2+0+0+b \
    -frame "$s/lossless-alpha.webp" +40+4+0+1+b -loop 2 -o "$s/animated.webp" >/dev/null 2>&1
  rm -f "$s"/*.png "$s"/*.tiff
  [ -f build/src/libwebp/examples/test.webp ] && cp build/src/libwebp/examples/test.webp "$s/"
}

# Packed DIBs as the clipboard holds them (fuzz/dib_fuzz.cpp): the BMP seeds without their file
# header, and a 32-bit one with bit fields and alpha.
make_dib_seeds() {
  convert -size 13x7 gradient:red-blue -alpha set -channel A -evaluate set 50% -define bmp:subtype=ARGB8888 \
    bmp:"$seeds/argb.bmp"
  for f in "$seeds"/bmp*.bmp "$seeds/argb.bmp"; do tail -c +15 "$f" >"${f%.bmp}.dib"; done
}

# Scaler seeds (see fuzz/scaler_fuzz.cpp): a whole picture, then parts with edges 1/256 of a
# pixel in on a tall, a very tall and a wide picture, the last two white (the largest sums).
make_scaler_seeds() {
  /usr/bin/python3 - "$seeds/scaler" <<'PY'
import os, struct, sys
out = sys.argv[1]
os.makedirs(out, exist_ok=True)
def seed(name, sw, sh, flags, tw, th, left, top, width, height, pixels=bytes((i * 37) % 256 for i in range(61))):
    header = (sw - 1).to_bytes(3, "big") + (sh - 1).to_bytes(3, "big") + struct.pack(
        ">BHHIIII", flags, tw - 1, th - 1, left, top, width - 1, height - 1)
    with open(os.path.join(out, name), "wb") as f:
        f.write(header + pixels)
seed("whole", 40, 30, 0, 7, 5, 0, 0, 40 * 256, 30 * 256)
seed("tall", 2, 30001, 1, 2, 300, 0, 1, 2 * 256, 30001 * 256 - 3)
seed("very-tall", 2, 70000, 0, 2, 300, 0, 1, 2 * 256, 70000 * 256 - 3, bytes([255]))
seed("wide", 4500, 40, 2, 6, 1, 1, 0, 4500 * 256 - 2, 40 * 256, bytes([255]))
PY
}

[ -d "$seeds" ] || make_seeds
[ -d "$seeds/webp" ] || make_webp_seeds
[ -d "$seeds/scaler" ] || make_scaler_seeds
ls "$seeds"/*.dib >/dev/null 2>&1 || make_dib_seeds
seed_target scaler_fuzz 'scaler/*'
seed_target webp_fuzz 'webp/*.webp'
seed_target webp_animation_fuzz 'webp/*.webp'
seed_target bmp_fuzz '*.bmp'
seed_target dib_fuzz '*.dib'
seed_target jpeg_fuzz '*.jpg'
seed_target exif_fuzz '*.exif'
seed_target gif_fuzz '*.gif'
seed_target pcx_fuzz '*.pcx'
seed_target icon_fuzz '*.ico' '*.cur'
seed_target png_fuzz 'png-*' '*.apng'
seed_target png_animation_fuzz '*.apng'
seed_target decode_picture_fuzz '*'
# Inputs that once failed a target stay in its corpus.
for f in fuzz/regressions/*; do
  [ -f "$f" ] || continue
  cp "$f" "$corpus/decode_picture_fuzz/"
  case $f in
    *.gif) cp "$f" "$corpus/gif_fuzz/" ;;
    *.png) cp "$f" "$corpus/png_fuzz/" && cp "$f" "$corpus/png_animation_fuzz/" ;;
  esac
done

status=0
for fuzzer in "$build"/fuzz/*_fuzz; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  [ "$only" = "  " ] || [[ "$only" == *" $name "* ]] || continue
  mkdir -p "$corpus/$name" "$build/crashes/$name"
  log=$build/$name.log
  start=$(date +%s)
  "$fuzzer" "$corpus/$name" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=20 -max_len=65536 \
    -print_final_stats=1 -artifact_prefix="$build/crashes/$name/" >"$log" 2>&1
  rc=$?
  end=$(date +%s)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  found="nothing found"
  [ $rc -ne 0 ] && { found="FOUND a fault (see $log, input in $build/crashes/$name/)"; status=1; }
  echo "$name: ${runs:-?} executions in $((end - start)) s, $found"
done
exit $status
