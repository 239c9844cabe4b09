#!/usr/bin/env bash
# Cross-builds for 64-bit Windows into DIR (default build-windows/): the
# seven plug-ins in DIR/plugins/, the framework and plug-in tests, and the
# host core with every plug-in's road tests. GoogleTest is built for the
# target from Debian's sources. The renderer, kvrender, kvstress and the
# benchmarks are not built: their libraries have no Windows builds here.
#   scripts/build-windows.sh [DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
dir=${1:-build-windows}
mkdir -p "$dir"
cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKV_GTEST_SOURCE_DIR=/usr/src/googletest -DKV_BUILD_RENDERER=OFF -DKV_BUILD_BENCHMARKS=OFF \
      > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$(nproc)"
