#!/usr/bin/env bash
# Every C++ source file of the project as .clang-format lays it out; names the files that are not
# (`clang-format -i FILE` puts one right). The same clang-format release formats alike, so the
# check uses the one tools/setup.sh installs.
set -u
cd "$(dirname "$0")/.."
files=$( (git ls-files '*.cpp' '*.h'; git ls-files --others --exclude-standard '*.cpp' '*.h') 2>/dev/null | sort -u)
[ -n "$files" ] || { echo "check-format: no sources found" >&2; exit 1; }
bad=0
for f in $files; do
  [ -f "$f" ] || continue
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=1
  fi
done
[ $bad = 0 ] && echo "formatting: every source as .clang-format lays it out"
exit $bad
