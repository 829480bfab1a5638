#!/usr/bin/env bash
# Takes PNG pictures of the four tabs during a session with the simulated board
# (connected, a command typed, driven, settings read and applied), on a virtual X
# display, into docs/screenshots/ for the README.
# Usage: scripts/session-screenshots.sh [build-directory]   (default: build/screenshots)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/screenshots}"
out="$root/docs/screenshots"

if ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null; then
  "$root/scripts/install-deps.sh" xvfb xauth
fi

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target tst_end_to_end -j"$(nproc)" >/dev/null

mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
(
  cd "$work"
  export VANTRELO_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb
  xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96" \
    "$build/tests/board/tst_end_to_end" sessionScreenshotsOnRequest
)
ls -1 "$out"/session-*.png
