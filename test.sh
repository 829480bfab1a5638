#!/usr/bin/env bash
# Installs what is missing, builds with warnings as errors, runs every test on Qt's
# offscreen platform, then runs the whole suite again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and smoke-runs the benchmarks.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

build_and_test() {
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTRELO_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs"
}

echo "== build and test"
build_and_test build/test

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
build_and_test build/sanitize -DVANTRELO_SANITIZE=ON -DVANTRELO_BENCH=OFF

echo "== benchmark smoke run"
if [ -x bench/run-all.sh ]; then
  bench/run-all.sh --smoke build/test
fi
