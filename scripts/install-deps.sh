#!/usr/bin/env bash
# Installs, on Debian 12 or 13, the packages the console needs to build and run that
# are not there yet. Uses sudo when not run as root. Extra package names may be passed.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev libmosquitto-dev
  qt6-qpa-plugins
  fonts-liberation fonts-freefont-ttf
  xvfb xdotool libx11-dev
  "$@"
)
# Building the Debian package takes file(1) beside dpkg-dev: cpack's DEB generator
# runs it on every file it packs.
for p in "$@"; do
  if [ "$p" = dpkg-dev ]; then packages+=(file); fi
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  command -v sudo >/dev/null || { echo "Could not install packages (sudo not found; run as root)" >&2; exit 1; }
  as_root=(sudo)
fi
"${as_root[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
