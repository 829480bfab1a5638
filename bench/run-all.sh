#!/usr/bin/env bash
# Runs every benchmark and prints their tables, one after another.
#   bench/run-all.sh [--smoke] [BUILD_DIR]
# --smoke makes each benchmark run briefly, only to show it still works (./test.sh
# does that). BUILD_DIR defaults to build/bench, configured and built when missing.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=()
if [ "${1:-}" = "--smoke" ]; then mode=(--smoke); shift; fi
build=${1:-build/bench}
if [ ! -d "$build" ]; then
  ./scripts/install-deps.sh
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVANTRELO_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j"$(nproc)" >/dev/null

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
status=0
for bench in "$build"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "${mode[@]}" || { echo "$(basename "$bench") failed" >&2; status=1; }
done
exit $status
