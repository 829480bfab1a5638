#!/usr/bin/env bash
# Takes PNG pictures of the console on a virtual X display.
#   scripts/screenshots.sh [--session] [build-directory]   (default: build/screenshots)
# Plain: the main window's four tabs and the About box, into screenshots/out/.
# --session: the four tabs during a session with the simulated board (connected, a
# command typed, driven, settings read and applied), into docs/screenshots/ for the
# README.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
if [ "${1:-}" = "--session" ]; then
  shift
  target=tst_end_to_end folder=board function=sessionScreenshotsOnRequest out="$root/docs/screenshots"
else
  target=tst_main_window_lifecycle folder=app function=screenshotsOnRequest out="$root/screenshots/out"
fi
build="${1:-$root/build/screenshots}"

if ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null; then
  "$root/scripts/install-deps.sh" xvfb xauth
fi

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target "$target" -j"$(nproc)" >/dev/null

mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The console runs in a working directory of its own, so no Setting.ini of the
# tree is read or written.
(
  cd "$work"
  export VANTRELO_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb
  xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96" \
    "$build/tests/$folder/$target" "$function"
)

ls -1 "$out"/*.png
