#!/usr/bin/env bash
# Builds for Windows (scripts/build-windows.sh) and runs the tests under Wine
# with ctest. Wine keeps its prefix in DIR/wine-prefix, made on first use,
# quietly and without a display. Its server runs for the ctest run and is
# stopped after it; Wine's background processes start before ctest, apart
# from its output, so that ctest waits on none of them.
#   scripts/test-windows.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
scripts/build-windows.sh "$dir"

export WINEPREFIX="$(realpath "$dir")/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
wineserver -k > /dev/null 2>&1 || true  # one left over from a run that was stopped
wineserver -p < /dev/null > /dev/null 2>&1
trap 'wineserver -k > /dev/null 2>&1 || true' EXIT
wine wineboot < /dev/null > "$dir/wine-prefix.log" 2>&1 || { cat "$dir/wine-prefix.log"; exit 1; }

# The thread-sanitizer repeats are for the Linux sanitizer build.
ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 600 -LE tsan
