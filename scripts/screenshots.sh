#!/usr/bin/env bash
# Takes PNG pictures of the console on a virtual X display.
#   scripts/screenshots.sh [--session] [build-directory]   (default: build/screenshots)
# Plain: the main window's four tabs and the About box, into screenshots/out/.
# --session: the four tabs during a session with the simulated board (connected, a
# command typed, driven, settings read and applied), into docs/screenshots/ for the
# README.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
mode=() out="$root/screenshots/out"
if [ "${1:-}" = "--session" ]; then
  shift
  mode=(--with-board) out="$root/docs/screenshots"
fi
build="${1:-$root/build/screenshots}"
mkdir -p "$build" && build="$(cd "$build" && pwd)"  # the tool runs from another folder

if ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null; then
  "$root/scripts/install-deps.sh" xvfb xauth
fi

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target vantrelo-screenshots -j"$(nproc)" >/dev/null

mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The tool gives the console a working directory and port map of its own; it is
# started from an empty folder all the same.
(
  cd "$work"
  export QT_QPA_PLATFORM=xcb
  xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96" \
    "$build/tests/tools/screenshots/vantrelo-screenshots" "${mode[@]}" "$out"
)

ls -1 "$out"/*.png
