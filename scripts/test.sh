#!/usr/bin/env bash
# Builds and runs every test: a normal build (also every test program run
# whole, in shuffled order), then address and undefined behaviour sanitizers,
# then the thread-sanitizer label.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)

run() {  # run <build-dir> <ctest args...> -- <cmake args...>
  local dir=$1; shift
  local ctest_args=(); while [ "$1" != "--" ]; do ctest_args+=("$1"); shift; done; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" > "$dir.configure.log" 2>&1 \
    || { cat "$dir.configure.log"; exit 1; }
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" "${ctest_args[@]}"
}

# Every Google Test program of a build whole, three times in shuffled order,
# each from the folder ctest runs it in: a test that passes only after (or
# without) another fails here.
shuffled() {  # shuffled <build-dir> <ctest args...>
  local dir=$1; shift
  ctest --test-dir "$dir" -N -V "$@" |
    awk '/Test command: .*--gtest_filter=/ { bin = $4 } /Working Directory:/ && bin { print $4, bin; bin = "" }' |
    sort -u > "$dir/shuffled.list"
  xargs -P "$jobs" -n 2 sh -c 'cd "$0" && timeout 1200 "$1" --gtest_shuffle --gtest_repeat=3 \
    > "$1.shuffled.log" 2>&1 || { echo "$1 fails run whole and shuffled:"; cat "$1.shuffled.log"; exit 255; }' \
    < "$dir/shuffled.list"
  echo "shuffled: $(wc -l < "$dir/shuffled.list") test programs pass whole, three times in shuffled order"
}

mkdir -p build
echo "== normal build"
run build -LE tsan --
shuffled build -LE tsan
echo "== address and undefined-behaviour sanitizers"
run build-asan -LE 'tsan|bench' -- -DKV_SANITIZE=address -DKV_BUILD_BENCHMARKS=OFF
echo "== thread sanitizer"
run build-tsan -L tsan -- -DKV_SANITIZE=thread -DKV_BUILD_BENCHMARKS=OFF
echo "== Windows cross-build, tests under Wine"
scripts/test-windows.sh
