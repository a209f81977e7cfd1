#!/usr/bin/env bash
# Runs a Windows program under Wine in the prefix of the locale in KORVANE_LANG (see
# tools/wine-env.sh); a test chooses its locale through that variable. Used as CMake's
# cross-compiling emulator; tools/with-display.sh has set up DISPLAY.
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/tools/wine-env.sh"
korvane_start_prefix
exec wine "$@"
