#!/usr/bin/env bash
# Runs a command in a private mount namespace in which the system's copies of
# the named libraries cannot be loaded: every file the loader's cache lists
# under one of the names is covered with /dev/null, so loading it fails as
# "file too short". Nothing outside the namespace sees the change.
#
#   hide_system_copies.sh [--ld-debug FILE] NAME... -- command [args...]
#
# NAME is a library's name without ".so" (libglfw, libstdc++). --ld-debug
# has the loader record which objects it loaded and why (LD_DEBUG=files)
# into FILE.<pid>.
set -euo pipefail

ld_debug=""
if [[ "${1:-}" == "--ld-debug" ]]; then
  ld_debug="$2"
  shift 2
fi
names=()
while [[ $# -gt 0 && "$1" != "--" ]]; do
  names+=("$1")
  shift
done
[[ $# -gt 1 && ${#names[@]} -gt 0 ]] || { echo "usage: hide_system_copies.sh [--ld-debug FILE] NAME... -- command [args...]" >&2; exit 2; }
shift

if [[ -z "${ORVEL_HIDING:-}" ]]; then
  # Root may mount directly; anyone else does it as root of a user namespace.
  as_root=()
  [[ $(id -u) -eq 0 ]] || as_root=(--map-root-user)
  ORVEL_HIDING=1 exec unshare "${as_root[@]}" --mount --propagation private -- "$0" \
    ${ld_debug:+--ld-debug "$ld_debug"} "${names[@]}" -- "$@"
fi

files=()
for name in "${names[@]}"; do
  while read -r path; do
    files+=("$(readlink -f "$path")")
  done < <(ldconfig -p | awk -v name="$name" 'index($1, name ".so") == 1 { print $NF }')
done
[[ ${#files[@]} -gt 0 ]] || { echo "hide_system_copies.sh: the loader knows none of: ${names[*]}" >&2; exit 2; }
for file in $(printf '%s\n' "${files[@]}" | sort -u); do
  mount --bind /dev/null "$file"
done

unset ORVEL_HIDING
if [[ -n "$ld_debug" ]]; then
  LD_DEBUG=files LD_DEBUG_OUTPUT="$ld_debug" exec "$@"
fi
exec "$@"
