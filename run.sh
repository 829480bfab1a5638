#!/usr/bin/env bash
# Installs what is missing, builds the console and starts it. Unless --no-board is
# given, a simulated board is started first on the first free of Comm1 to Comm4,
# and stopped when the console closes.
set -euo pipefail
cd "$(dirname "$0")"

with_board=1
for arg in "$@"; do
  case "$arg" in
    --no-board) with_board=0 ;;
    -h|--help) echo "usage: ./run.sh [--no-board]"; exit 0 ;;
    *) echo "run.sh: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done

# The console is a desktop window: without a display the toolkit would abort.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run.sh: could not start the console (no display: DISPLAY and WAYLAND_DISPLAY are not set)." >&2
  echo "Run it from a desktop session, or with ssh -X, or under a virtual X server (Debian package xvfb): xvfb-run -a ./run.sh" >&2
  exit 1
fi

./scripts/install-deps.sh
cmake -S . -B build/run -DCMAKE_BUILD_TYPE=Release -DVANTRELO_TESTS=OFF -DVANTRELO_BENCH=OFF >/dev/null
cmake --build build/run -j"$(nproc)" --target vantrelo vantrelo-board vantrelo-cli
echo "Built: build/run/app/vantrelo (the console), build/run/cli/vantrelo-cli (the board from scripts)."

board_pid=""
stop_board() { [ -n "$board_pid" ] && kill "$board_pid" 2>/dev/null && wait "$board_pid" 2>/dev/null; true; }
trap stop_board EXIT

if [ "$with_board" = 1 ]; then
  ports="${XDG_CONFIG_HOME:-$HOME/.config}/vantrelo/ports"
  board_log=$(mktemp)
  for n in 1 2 3 4; do
    [ -e "$ports/com$n" ] || [ -L "$ports/com$n" ] && continue
    build/run/board/vantrelo-board --port "$n" >"$board_log" 2>&1 &
    board_pid=$!
    for _ in $(seq 50); do
      [ -s "$board_log" ] && break
      kill -0 "$board_pid" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$board_pid" 2>/dev/null; then
      echo "Simulated board on Comm$n ($(head -n 1 "$board_log"))."
      [ "$n" != 1 ] && echo "Comm1 is mapped already: choose Comm$n in the Port field of the RS232 tab."
      break
    fi
    board_pid=""
  done
  [ -z "$board_pid" ] && echo "Could not start the simulated board (Comm1 to Comm4 are all mapped); starting the console alone."
fi

build/run/app/vantrelo
