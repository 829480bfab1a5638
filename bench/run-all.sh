#!/usr/bin/env bash
# Runs every benchmark and prints their tables, one after another, saying on which
# Qt platform each ran: the in-process benchmarks on the offscreen platform and,
# in a full run, again under a private Xvfb server with the xcb platform; the
# whole-program benchmark (the console executable driven from outside) under Xvfb.
#   bench/run-all.sh [--smoke] [BUILD_DIR]
# --smoke makes each benchmark run briefly, only to show it still works and that
# every byte arrives (./test.sh does that); it judges results, never times.
# BUILD_DIR defaults to build/bench, configured and built when missing.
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

status=0
run() {  # run PLATFORM BENCH
  echo "== $(basename "$2") on $1"
  QT_QPA_PLATFORM=$1 "$2" "${mode[@]}" || { echo "$(basename "$2") on $1 failed" >&2; status=1; }
}

benches=()
for bench in "$build"/bench/bench_*; do
  [ -f "$bench" ] && [ -x "$bench" ] && benches+=("$bench")
done

for bench in "${benches[@]}"; do
  [ "$(basename "$bench")" = bench_whole_program ] && continue
  run offscreen "$bench"
done

# A private X server for the rest; it goes when this script ends.
runtime=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$runtime"
}
trap cleanup EXIT
if ! command -v Xvfb >/dev/null; then
  echo "Could not run the benchmarks under X (Xvfb is not installed; scripts/install-deps.sh installs it)" >&2
  exit 1
fi
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$runtime/display" >"$runtime/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$runtime/display" ] && break; sleep 0.05; done
if [ ! -s "$runtime/display" ]; then
  echo "Could not start Xvfb ($(tail -n 1 "$runtime/xvfb.log"))" >&2
  exit 1
fi
export DISPLAY=":$(cat "$runtime/display")" XDG_RUNTIME_DIR="$runtime"
chmod 700 "$runtime"
echo "== Xvfb on display $DISPLAY"

for bench in "${benches[@]}"; do
  # A smoke run shows the in-process ones work on offscreen; the full run repeats
  # them under X, where painting reaches a real server.
  [ "$(basename "$bench")" != bench_whole_program ] && [ ${#mode[@]} -gt 0 ] && continue
  # The bridge has no window: X adds nothing to it.
  [ "$(basename "$bench")" = bench_bridge ] && continue
  run xcb "$bench"
done
exit $status
