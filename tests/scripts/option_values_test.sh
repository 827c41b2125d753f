#!/usr/bin/env bash
# Each script option that takes a value, given last with its value missing:
# the script must print its usage and end with status 2 before it does any
# work, not die on an unset variable.
set -euo pipefail
source_dir=$1

failures=0
# script and its arguments | the usage line's start
cases=(
  "scripts/bench --keep|usage: scripts/bench "
  "scripts/fuzz --seconds|usage: scripts/fuzz "
  "scripts/fuzz --keep --seconds|usage: scripts/fuzz "
  "scripts/vdesk --record|usage: scripts/vdesk "
  "scripts/vdesk --gl-driver|usage: scripts/vdesk "
  "scripts/vdesk --audio|usage: scripts/vdesk "
  "scripts/vdesk --record out.raw --gl-driver|usage: scripts/vdesk "
  "scripts/release --out|usage: scripts/release "
  "scripts/check-policy --policy|usage: scripts/check-policy "
  "scripts/check-policy --newest|usage: scripts/check-policy "
)

for entry in "${cases[@]}"; do
  IFS='|' read -r command expected <<<"$entry"
  read -ra words <<<"$command"
  status=0
  # The bound keeps a script that went on to build from holding the suite.
  errors=$(timeout 60 "$source_dir/${words[0]}" "${words[@]:1}" 2>&1 >/dev/null </dev/null) || status=$?
  if [[ $status -ne 2 ]]; then
    echo "FAIL: $command: status $status, not 2; it said:"
    echo "$errors"
    failures=$((failures + 1))
  elif [[ "$errors" != "$expected"* ]]; then
    echo "FAIL: $command: the usage should come first; it said:"
    echo "$errors"
    failures=$((failures + 1))
  fi
done

[[ $failures -eq 0 ]] || exit 1
echo "${#cases[@]} passed, 0 failed"
