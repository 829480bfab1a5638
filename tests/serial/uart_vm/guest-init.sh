#!/bin/busybox sh
# /init of the test guest: mounts, links the port map (com1 -> the 16550 at 0x2F8,
# com2 -> the PCI serial card, com3 -> a device that does not exist), runs the
# checks with their results on the console, powers off.
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs tmp /tmp
mkdir -p /run/lock && chmod 1777 /run/lock

card=
for tty in /sys/class/tty/ttyS*; do
  case $(readlink -f "$tty/device") in
    */pci0*) card=/dev/${tty##*/} ;;
  esac
done
export UART_VM_LINE=/dev/ttyS1 UART_VM_CARD=$card
# Open to everyone, so that another user meets the holder's exclusive hold, not
# the file's permissions.
chmod 666 /dev/ttyS1 $card

export HOME=/tmp XDG_CONFIG_HOME=/tmp/config
ports=$XDG_CONFIG_HOME/vantrelo/ports
mkdir -p "$ports"
ln -s /dev/ttyS1 "$ports/com1"
[ -n "$card" ] && ln -s "$card" "$ports/com2"
ln -s /dev/does-not-exist "$ports/com3"
chmod -R a+rX "$XDG_CONFIG_HOME"

echo "GUEST kernel $(uname -r), line $UART_VM_LINE, card ${card:-missing}"
/uart_vm_guest || echo "GUEST the checks ended with status $?"
poweroff -f
