#!/usr/bin/env bash
# The same frames from two GL drivers, each in a virtual desktop of its own
# (scripts/vdesk --gl-driver), must differ only by rounding: orvel-capture's
# full-size stills of the demo's three sections (the two flamingos, the row,
# the rings), compared pixel by pixel by compare_stills.py.
#
#   stills_test.sh [--keep DIR] BUILD_DIR DRIVER REFERENCE_DRIVER
#
# --keep DIR  leaves the stills there, to be looked at.
set -euo pipefail
usage() {
  echo "usage: stills_test.sh [--keep DIR] BUILD_DIR DRIVER REFERENCE_DRIVER" >&2
  exit 2
}
keep=""
if [[ "${1:-}" == --keep ]]; then
  [[ $# -ge 2 ]] || usage
  keep=$2
  shift 2
fi
[[ $# -eq 3 ]] || usage
capture=$(realpath "$1")/tools/capture/orvel-capture
driver=$2
reference=$3
here=$(cd "$(dirname "$0")" && pwd)
vdesk="$here/../../scripts/vdesk"
[[ -x "$capture" ]] || { echo "stills_test.sh: $capture is not built" >&2; exit 2; }

if [[ -n "$keep" ]]; then
  mkdir -p "$keep"
  scratch=$(realpath "$keep")
else
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
fi

# Seconds into the show: one moment in each section.
moments=(10 25 45)
render() {
  local args=(--quiet) moment
  for moment in "${moments[@]}"; do args+=(--still "$moment=$scratch/$1-$moment.png"); done
  "$vdesk" --gl-driver "$1" -- "$capture" "${args[@]}" || { echo "FAIL: $1: orvel-capture wrote no stills"; exit 1; }
}
render "$reference"
render "$driver"

failures=0
for moment in "${moments[@]}"; do
  printf -- '-- %s against %s at %s s: ' "$driver" "$reference" "$moment"
  "$here/compare_stills.py" "$scratch/$driver-$moment.png" "$scratch/$reference-$moment.png" ||
    failures=$((failures + 1))
done
if [[ $failures -ne 0 ]]; then
  echo "FAIL: $failures of ${#moments[@]} stills from $driver differ from $reference's by more than rounding"
  exit 1
fi
