#!/usr/bin/env bash
# Puts Debian's own amd64 kernel image for the test guest at CACHE/vmlinuz, once:
# the package is downloaded with apt and unpacked, never installed. A second run
# finds it there and downloads nothing.
#   fetch-guest-kernel.sh CACHE
set -euo pipefail
cache=$1
[ -s "$cache/vmlinuz" ] && exit 0
mkdir -p "$cache"

kernel_package() {
  apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}'
}

work=$(mktemp -d "$cache/fetch.XXXXXX")
trap 'rm -rf "$work"' EXIT
package=$(kernel_package)
if [ -z "$package" ] || ! (cd "$work" && apt-get download -q "$package" 2>/dev/null); then
  # Package lists missing or older than the archive: refresh them once.
  if [ "$(id -u)" -eq 0 ]; then apt-get update -q >/dev/null; else sudo apt-get update -q >/dev/null; fi
  package=$(kernel_package)
  [ -n "$package" ] || { echo "Could not find Debian's kernel package (no linux-image-amd64 in the package lists)" >&2; exit 1; }
  (cd "$work" && apt-get download -q "$package") ||
    { echo "Could not download $package (apt-get download failed)" >&2; exit 1; }
fi
dpkg-deb -x "$work"/*.deb "$work/unpacked"
cp "$work"/unpacked/boot/vmlinuz-* "$cache/vmlinuz.partial"
mv "$cache/vmlinuz.partial" "$cache/vmlinuz"
echo "$package" > "$cache/package"
echo "uart_vm: guest kernel from $package"
