#!/usr/bin/env bash
# Checks what the bash completion of vantrelo-cli offers for a table of command
# lines. Usage: test-completion.sh [COMPLETION_FILE] (default: the one in this folder).
set -uo pipefail
file=${1:-$(dirname "$0")/bash-completion/vantrelo-cli}
# shellcheck disable=SC1090
source "$file" || exit 1

# Each case: the command line up to the cursor | the words offered, in any order.
# COMP_WORDS is split as bash splits it, ':' being a word of its own.
cases=(
  "vantrelo-cli |apply drive monitor ports read send"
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
  "vantrelo-cli apply --time 12:30:00 --n|--now"
  "vantrelo-cli read --|--json --port --device --line --delay --settings --help --version"
  "vantrelo-cli --port 1 monitor --h|--hex --help"
  "vantrelo-cli send |"
  "vantrelo-cli send 'status\\r' --w|--wait"
  "vantrelo-cli send --wait |"
  "vantrelo-cli --ver|--version"
  "vantrelo-cli ports |"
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
