#!/usr/bin/env bash
# Takes PNG pictures of the main window's four tabs and of the About box on a
# virtual X display, into screenshots/out/. Builds the window test first if needed.
# Usage: scripts/screenshots.sh [build-directory]   (default: build/screenshots)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build/screenshots}"
out="$root/screenshots/out"

if ! command -v Xvfb >/dev/null || ! command -v xauth >/dev/null; then
  "$root/scripts/install-deps.sh" xvfb xauth
fi

cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" --target tst_main_window_lifecycle -j"$(nproc)" >/dev/null

mkdir -p "$out"
rm -f "$out"/*.png
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The console runs in a working directory of its own, so no Setting.ini of the
# tree is read or written.
(
  cd "$work"
  export VANTRELO_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb
  xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -dpi 96" \
    "$build/tests/app/tst_main_window_lifecycle" screenshotsOnRequest
)

ls -1 "$out"/*.png
