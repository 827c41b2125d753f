#!/usr/bin/env bash
# The demo on PipeWire (inside scripts/vdesk --audio pipewire), whose daemon
# is killed once the music plays: the run must stop with the loss's line and
# status 1, not play on in silence. Every wait is for an event, with a guard.
set -euo pipefail
build=${1:?usage: pipewire_loss_test.sh BUILD_DIR}
: "${ORVEL_VDESK_PIPEWIRE_PID:?run inside scripts/vdesk --audio pipewire}"
guard=60

err=$(mktemp)
trap 'kill "${demo:-}" 2>/dev/null || true; rm -f "$err"' EXIT
"$build/src/orvel" >/dev/null 2>"$err" &
demo=$!

# The demo's stream plays once the sink shows it uncorked.
playing=""
for ((i = 0; i < guard * 10; i++)); do
  if pactl list sink-inputs 2>/dev/null | grep -q 'Corked: no'; then playing=1; break; fi
  kill -0 "$demo" 2>/dev/null || break
  sleep 0.1
done
[[ -n "$playing" ]] || { echo "FAIL: the demo's music never played" >&2; cat "$err" >&2; exit 1; }

kill -KILL "$ORVEL_VDESK_PIPEWIRE_PID"
killed=$EPOCHREALTIME
status=""
for ((i = 0; i < guard * 10; i++)); do
  if ! kill -0 "$demo" 2>/dev/null; then
    status=0
    wait "$demo" || status=$?
    break
  fi
  sleep 0.1
done
[[ -n "$status" ]] || { echo "FAIL: still running ${guard} s after PipeWire was killed" >&2; cat "$err" >&2; exit 1; }
awk -v from="$killed" -v to="$EPOCHREALTIME" -v status="$status" \
  'BEGIN { printf "PipeWire killed: the demo ended %.2f s later with status %s\n", to - from, status }'
cat "$err"
grep -q '^audio output lost: ' "$err" || { echo "FAIL: no 'audio output lost' line" >&2; exit 1; }
! grep -q '^audio output closed' "$err" || { echo "FAIL: the closing line after a loss" >&2; exit 1; }
[[ "$status" -eq 1 ]] || { echo "FAIL: status $status, not 1" >&2; exit 1; }
echo "PASS"
