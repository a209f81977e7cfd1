#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, and only what is missing.
# Safe to run again: every step checks first.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake make g++ pkg-config dpkg-dev
  g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64
  wine wine64 fonts-wine fonts-wqy-zenhei
  xvfb xauth x11-utils libx11-dev xdotool xclip
  locales nasm
  googletest libgtest-dev
  libjpeg62-turbo-dev libgif-dev
  imagemagick python3 clang-format
)
# PNG and WebP: Debian's libraries for the native build; WebP's tools and Pillow to make and
# check test pictures.
packages+=(libpng-dev zlib1g-dev libwebp-dev webp python3-pil)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# The libjpeg-turbo source comes from wherever this machine already gets its Debian packages:
# the main Debian entry of its own apt sources (deb822 .sources files or one-line .list files),
# the one whose suite is the release's code name, is copied as a deb-src entry of our own file.
# Nothing else reads that file; a machine that already has such a deb-src entry gets none.
src_list=/etc/apt/sources.list.d/korvane-src.sources
codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")

# Prints the deb-src entry for the machine's main Debian entry; "have-src" when the machine has a
# deb-src entry for it already (outside our file); nothing when no entry names the release.
derive_src_entry() {
  local files=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$src_list" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v codename="$codename" '
    function has(list, word,   n, i, a) {
      n = split(list, a, /[ \t]+/)
      for (i = 1; i <= n; i++) if (a[i] == word) return 1
      return 0
    }
    function stanza_end() {
      if (!(f["enabled"] == "" || f["enabled"] == "yes") || !has(f["suites"], codename)) { delete f; return }
      if (has(f["types"], "deb-src")) have_src = 1
      else if (has(f["types"], "deb") && uris == "") {
        uris = f["uris"]; suites = f["suites"]; components = f["components"]; signed = f["signed-by"]
      }
      delete f
    }
    FNR == 1 { if (key != "") stanza_end(); key = "" }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^#/) next
      if ($0 ~ /^[ \t]*$/) { stanza_end(); key = ""; next }
      if ($0 ~ /^[ \t]/) { if (key != "") f[key] = f[key] " " $0; next }
      key = tolower(substr($0, 1, index($0, ":") - 1))
      f[key] = substr($0, index($0, ":") + 1)
      sub(/^[ \t]+/, "", f[key]); sub(/[ \t]+$/, "", f[key])
      next
    }
    {
      # One-line form: type [options] uri suite components...
      line = $0; sub(/#.*/, "", line)
      n = split(line, w, /[ \t]+/)
      if (n == 0 || (w[1] != "deb" && w[1] != "deb-src")) next
      i = 2; opts = ""
      if (w[2] ~ /^\[/) { while (i <= n && w[i] !~ /\]$/) { opts = opts " " w[i]; i++ } opts = opts " " w[i]; i++ }
      if (i + 1 > n || w[i + 1] != codename) next
      if (w[1] == "deb-src") { have_src = 1; next }
      if (uris != "") next
      uris = w[i]; suites = w[i + 1]; components = ""
      for (j = i + 2; j <= n; j++) components = components (components == "" ? "" : " ") w[j]
      signed = ""
      if (match(opts, /signed-by=[^] \t]+/)) signed = substr(opts, RSTART + 10, RLENGTH - 10)
    }
    END {
      if (key != "") stanza_end()
      if (have_src) { print "have-src"; exit }
      if (uris == "") exit
      print "# Written by Korvane'"'"'s tools/setup.sh: where the libjpeg-turbo source comes from."
      print "Types: deb-src"
      print "URIs: " uris
      print "Suites: " suites
      print "Components: " components
      if (signed != "") print "Signed-By: " signed
    }' "${files[@]}"
}

need_update=0
src_entry=$(derive_src_entry)
case "$src_entry" in
  have-src)
    # The machine's own sources carry the source entry: ours would only repeat it.
    if [ -f "$src_list" ]; then as_root rm -f "$src_list"; need_update=1; fi ;;
  '')
    [ -f "$src_list" ] || echo "setup: no Debian entry for '$codename' in apt's sources; no deb-src entry written" >&2 ;;
  *)
    # An older setup wrote this file under the same name; it is replaced when it says otherwise,
    # and the package lists are read again only when the entry itself changed.
    if [ "$(cat "$src_list" 2>/dev/null)" != "$src_entry" ]; then
      echo "setup: writing $src_list"
      old_entry=$(grep -v '^#' "$src_list" 2>/dev/null || true)
      printf '%s\n' "$src_entry" | as_root tee "$src_list.new" >/dev/null
      as_root mv "$src_list.new" "$src_list"
      [ "$old_entry" = "$(printf '%s\n' "$src_entry" | grep -v '^#')" ] || need_update=1
    fi ;;
esac
if { [ ! -d build/src/libjpeg-turbo ] && ! apt-cache showsrc libjpeg-turbo >/dev/null 2>&1; } ||
   { [ ! -d build/src/libpng ] && ! apt-cache showsrc libpng1.6 >/dev/null 2>&1; }; then
  need_update=1
fi
if [ ! -d build/src/libwebp ] && ! apt-cache showsrc libwebp >/dev/null 2>&1; then
  need_update=1
fi

if [ ${#missing[@]} -gt 0 ] || [ $need_update = 1 ]; then
  as_root apt-get update -qq
fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Wine takes its code pages from LANG: zh_CN.UTF-8 gives 936, the program's own; en_US.UTF-8
# gives 1252, the second locale some Windows tests also run under. Each works only when the
# locale exists.
for loc in zh_CN en_US; do
  if ! locale -a 2>/dev/null | grep -qi "^$loc\.utf-\?8\$"; then
    as_root sed -i "s/^# *\($loc.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$loc.UTF-8 UTF-8" /etc/locale.gen || echo "$loc.UTF-8 UTF-8" | as_root tee -a /etc/locale.gen >/dev/null
    as_root locale-gen >/dev/null
  fi
done

# libjpeg-turbo source for the static Windows build.
if [ ! -d build/src/libjpeg-turbo ]; then
  mkdir -p build/src
  ( cd build/src && apt-get source -qq libjpeg-turbo >/dev/null 2>&1 )
  dir=$(find build/src -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
  [ -n "$dir" ] || { echo "setup: apt-get source libjpeg-turbo failed" >&2; exit 1; }
  mv "$dir" build/src/libjpeg-turbo
fi

# zlib and libpng sources for the static Windows build (libpng's also holds the PngSuite the
# tests read), and libwebp's. Debian leaves libpng's animated-PNG patch out of its series; so do we.
fetch_source() {  # Debian source package, folder name under build/src
  [ -d "build/src/$2" ] && return 0
  mkdir -p build/src
  ( cd build/src && apt-get source -qq "$1" >/dev/null 2>&1 )
  local dir
  dir=$(find build/src -maxdepth 1 -type d -name "$1-*" | head -n 1)
  [ -n "$dir" ] || { echo "setup: apt-get source $1 failed" >&2; exit 1; }
  mv "$dir" "build/src/$2"
}
fetch_source zlib zlib
fetch_source libpng1.6 libpng
# Debian's libwebp 1.2.4 carries the fix for the 2023 overflow of the lossless decoder's Huffman
# tables (debian/patches/CVE-2023-4863.patch); apt-get source applies it while unpacking, and the
# build refuses a source without it.
fetch_source libwebp libwebp
