#!/usr/bin/env bash
# Packs the test guest's initramfs: busybox, /init, the guest program and every
# shared library the two load, at the paths they are loaded from.
#   make-initramfs.sh GUEST_PROGRAM INIT_SCRIPT OUTPUT
set -euo pipefail
guest=$1
init=$2
out=$3

root=$(mktemp -d "$(dirname "$out")/initramfs.XXXXXX")
trap 'rm -rf "$root"' EXIT
chmod 755 "$root"
mkdir -p "$root"/{bin,dev,proc,sys,tmp,run}
cp /bin/busybox "$root/bin/busybox"
cp "$guest" "$root/uart_vm_guest"
chmod 755 "$root/uart_vm_guest"
install -m 755 "$init" "$root/init"

# ldd fails for a static busybox; that only means it needs nothing.
{ ldd "$guest"; ldd /bin/busybox 2>/dev/null || true; } | awk '$2 == "=>" && $3 ~ /^\// {print $3} $1 ~ /^\// {print $1}' | sort -u |
  while read -r lib; do
    mkdir -p "$root$(dirname "$lib")"
    cp -L "$lib" "$root$lib"
  done

(cd "$root" && find . | cpio -o -H newc -R 0:0 --quiet) | gzip -1 > "$out.partial"
mv "$out.partial" "$out"
