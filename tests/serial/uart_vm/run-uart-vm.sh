#!/usr/bin/env bash
# The CTest command of the guest test: fetches the guest kernel (cached), packs
# the initramfs, then boots the guest and collects its checks.
#   run-uart-vm.sh KERNEL_CACHE GUEST_PROGRAM HOST_PROGRAM WORK_DIR [TIMEOUT_SECONDS [known-failing=IDS]]
# VANTRELO_UART_VM_KNOWN_FAILING in the environment, when set, wins over IDS.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cache=$1
guest=$2
host=$3
work=$4
timeout=${5:-420}
configured=${6:-known-failing=}
export VANTRELO_UART_VM_KNOWN_FAILING="${VANTRELO_UART_VM_KNOWN_FAILING-${configured#known-failing=}}"

for tool in qemu-system-x86_64 cpio gzip ldd apt-get dpkg-deb; do
  command -v "$tool" >/dev/null ||
    { echo "Could not run the guest test ($tool not found; scripts/install-deps.sh qemu-system-x86 busybox-static cpio)"; exit 1; }
done
[ -x /bin/busybox ] || { echo "Could not run the guest test (/bin/busybox not found; install busybox-static)"; exit 1; }

"$here/fetch-guest-kernel.sh" "$cache"
mkdir -p "$work"
rm -f "$work/qmp.sock"
"$here/make-initramfs.sh" "$guest" "$here/guest-init.sh" "$work/initramfs.gz"
exec "$host" --kernel "$cache/vmlinuz" --initrd "$work/initramfs.gz" --work "$work" --timeout "$timeout"
