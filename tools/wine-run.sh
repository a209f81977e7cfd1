#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix of the locale in KORVANE_LANG (see
# tools/wine-env.sh); a test chooses its locale through that variable. Used as CMake's
# cross-compiling emulator; tools/with-display.sh has set up DISPLAY.
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tools/wine-env.sh"
korvane_start_prefix
case $1 in
  *_test.exe) ;;
  *) exec wine "$@" ;;
esac
# A test program (GoogleTest's) prints before it does anything else, so one that ends with an
# error and has printed nothing never ran: on a busy machine, once in some hundreds of starts,
# Wine ends a program with status 1 before it starts. Such a start is tried again, twice at most,
# and said on stderr. The output is passed on as it comes, and kept to see whether there was any.
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for attempt in 1 2 3; do
  wine "$@" | tee "$output"
  status=${PIPESTATUS[0]}
  [ "$status" -eq 0 ] || [ -s "$output" ] && break
  echo "wine-run: $(basename "$1") ended with status $status before it printed anything (start $attempt of 3)" >&2
done
exit "$status"
