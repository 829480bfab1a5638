#!/usr/bin/env bash
# Checks what the bash completion of vantrelo-cli offers for a table of command
# lines. Usage: test-completion.sh [COMPLETION_FILE] (default: the one in this folder).
set -uo pipefail
file=${1:-$(dirname "$0")/bash-completion/vantrelo-cli}
# shellcheck disable=SC1090
source "$file" || exit 1

# A machine of its own for --device, whatever this one has: two USB adapters (one
# without its node in /dev), a UART that is the kernel's console, one that is real,
# an empty slot, a virtual terminal, a stable name, and a pseudo-terminal's folder.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
export VANTRELO_SYSTEM_ROOT=$root
mkdir -p "$root"/sys/class/tty/{ttyUSB0,ttyUSB1,ttyACM0,ttyS0,ttyS1,ttyS2,tty0,console}/ \
  "$root"/proc "$root"/dev/serial/by-id "$root"/dev/serial/by-path "$root"/dev/pts
for tty in ttyUSB0 ttyUSB1 ttyACM0 ttyS0 ttyS1 ttyS2; do mkdir "$root/sys/class/tty/$tty/device"; done
echo 4 >"$root/sys/class/tty/ttyS0/type"
echo 4 >"$root/sys/class/tty/ttyS1/type"
echo 0 >"$root/sys/class/tty/ttyS2/type"
echo ttyS0 >"$root/sys/class/tty/console/active"
echo 'ttyS0                -W- (EC p a)    4:64' >"$root/proc/consoles"
touch "$root"/dev/{ttyUSB0,ttyACM0,ttyS0,ttyS1,ttyS2,tty0,tty1,console,pts/3}
ln -s ../../ttyUSB0 "$root/dev/serial/by-id/usb-FTDI_A1B2-if00-port0"
ln -s ../../ttyACM0 "$root/dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0"
dev=$root/dev

# Each case: the command line up to the cursor | the words offered, in any order.
# COMP_WORDS is split as bash splits it, ':' being a word of its own; where the word
# holds a ':', the words offered are what follows its last ':'.
cases=(
  "vantrelo-cli |apply bridge drive monitor ports read send"
  "vantrelo-cli bridge --no|--no-discovery"
  "vantrelo-cli --port 1 bridge --broker localhost:1883 --re|--refresh"
  "vantrelo-cli bridge --refresh |10m 1h 1m"
  "vantrelo-cli bridge --user me --n|--name --no-discovery"
  "vantrelo-cli bridge --name |"
  "vantrelo-cli dr|drive"
  "vantrelo-cli --port |1 2 3 4"
  "vantrelo-cli --port 2 --line 9600,N,8,1 r|read"
  "vantrelo-cli --line |1200,N,8,1 2400,N,8,1 4800,N,8,1 9600,N,8,1 19200,N,8,1 38400,N,8,1 57600,N,8,1 115200,N,8,1"
  "vantrelo-cli --line 96|9600,N,8,1"
  "vantrelo-cli drive |B F L R S"
  "vantrelo-cli --delay 3 drive F --speed |0 1 2 3 4 5 6 7 8 9"
  "vantrelo-cli drive F |--speed"
  "vantrelo-cli apply --lamp-beep |off on"
  "vantrelo-cli apply --alarm 07:30 --al|--alarm --alarm-on"
  "vantrelo-cli apply --alarm 07:|"
  "vantrelo-cli apply --time 12:30:00 --n|--no-verify --now"
  "vantrelo-cli apply --time 12:30:00 --now|--now"
  "vantrelo-cli read --|--json --port --device --line --delay --settings --help --version"
  "vantrelo-cli --port 1 monitor --h|--hex --help"
  "vantrelo-cli send |"
  "vantrelo-cli send 'status\\r' --w|--wait"
  "vantrelo-cli send --wait |"
  "vantrelo-cli --ver|--version"
  "vantrelo-cli ports |"
  "vantrelo-cli --device |$dev/ttyUSB0 $dev/ttyACM0 $dev/ttyS1 $dev/serial/by-id/usb-FTDI_A1B2-if00-port0 $dev/serial/by-path/pci-0000:00:14.0-usb-0:2:1.0 rfc2217:// tcp://"
  "vantrelo-cli read --device $dev/tty|$dev/ttyUSB0 $dev/ttyACM0 $dev/ttyS1"
  "vantrelo-cli --device $dev/ttyS|$dev/ttyS1"
  "vantrelo-cli --device $dev/ttyS2|"
  "vantrelo-cli --device $dev/t|$dev/ttyUSB0 $dev/ttyACM0 $dev/ttyS1"
  "vantrelo-cli --device $dev/serial/by-path/pci-0000:00:|14.0-usb-0:2:1.0"
  "vantrelo-cli --device $dev/p|$dev/pts"
  "vantrelo-cli --device r|rfc2217://"
  "vantrelo-cli --device tcp:|//"
  "vantrelo-cli --device tcp://[::1]:|"
)

passed=0 failed=0
for case in "${cases[@]}"; do
  line=${case%%|*}
  want=$(tr ' ' '\n' <<<"${case#*|}" | sed '/^$/d' | sort | tr '\n' ' ')
  read -ra COMP_WORDS <<<"${line//:/ : }"
  [[ $line == *[[:space:]] ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE=$line
  COMP_POINT=${#line}
  COMPREPLY=()
  _vantrelo_cli
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ')
  if [[ $got == "$want" ]]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAIL: \"$line\" offered [${got% }], expected [${want% }]" >&2
  fi
done
echo "completion: $passed passed, $failed failed"
((failed == 0))
