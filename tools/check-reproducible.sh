#!/usr/bin/env bash
# Proves the release build reproducible: clones the current commit into two folders of different
# names and depths, runs `make dist` in each from nothing (the static libraries included) and
# compares the SHA-256 of korvane.exe, korvane-avatar.exe and the zip. Two full builds: slow, so not part of
# `make test`. JOBS (default 1) is passed on; the builds run at low priority.
#
# The unpacked library sources (libjpeg-turbo, zlib, libpng, libwebp) are copied from this checkout when it
# has them (a copy, not a link, so each build sees its source in a folder of its own); only the
# download is saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
commit=$(git rev-parse HEAD)
git diff --quiet HEAD -- || echo "check-reproducible: uncommitted changes are left out; building $commit"
work=${REPRO_DIR:-$root/build/repro}
rm -rf "$work"
mkdir -p "$work"
# Different lengths and depths, so a path that slipped through shifts or changes bytes.
dirs=("$work/a" "$work/second/clone-of-korvane")
unset SOURCE_DATE_EPOCH

start=$(date +%s)
for dir in "${dirs[@]}"; do
  git clone -q --no-checkout "$(git rev-parse --path-format=absolute --git-common-dir)" "$dir"
  git -C "$dir" checkout -q --detach "$commit"
  for source in libjpeg-turbo zlib libpng libwebp; do
    if [ -d "build/src/$source" ]; then
      mkdir -p "$dir/build/src"
      cp -a "$(realpath "build/src/$source")" "$dir/build/src/$source"
    fi
  done
  echo "check-reproducible: make dist in $dir"
  if ! (cd "$dir" && nice -n 10 make dist JOBS="${JOBS:-1}" >"$dir.log" 2>&1); then
    tail -n 30 "$dir.log"
    echo "check-reproducible: make dist failed in $dir (log: $dir.log)" >&2
    exit 1
  fi
done
elapsed=$(( $(date +%s) - start ))

status=0
for file in build/windows/korvane.exe build/windows/korvane-avatar.exe "build/dist/$(cd "${dirs[0]}/build/dist" && ls ./*.zip | sed 's#^\./##')"; do
  sums=()
  for dir in "${dirs[@]}"; do
    sums+=("$(sha256sum "$dir/$file" | cut -d' ' -f1)")
    echo "  ${sums[-1]}  ${dir#"$work"/}/$file"
  done
  if [ "${sums[0]}" = "${sums[1]}" ]; then
    echo "check-reproducible: $(basename "$file") is the same in both folders"
  else
    echo "check-reproducible: $(basename "$file") differs in $(cmp -l "${dirs[0]}/$file" "${dirs[1]}/$file" | wc -l) bytes" >&2
    status=1
  fi
done
echo "check-reproducible: two builds took ${elapsed}s"
if [ $status = 0 ]; then
  rm -rf "$work"
else
  echo "check-reproducible: both clones are kept in $work" >&2
fi
exit $status
