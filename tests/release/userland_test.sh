#!/usr/bin/env bash
# The release tarball, unpacked and run in minimal Debian systems that hold
# only Mesa's GL driver, libX11 and libasound with its sound server plugin
# (scripts/debian-root bullseye, trixie): the oldest C library and GL driver
# the release promises to run on, and the newest Debian. Runs inside the
# virtual desktop (scripts/vdesk), as root (chroot).
#
#   userland_test.sh TARBALL BUILD_DIR ROOT...
#
# BUILD_DIR is the release build: its orvel_e2e_tests watch the unpacked
# orvel run, and its orvel-capture renders the still that the unpacked one's
# is compared with.
set -euo pipefail
[[ $# -ge 3 ]] || { echo "usage: userland_test.sh TARBALL BUILD_DIR ROOT..." >&2; exit 2; }
tarball=$(realpath "$1")
build=$(realpath "$2")
shift 2
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${ORVEL_VDESK_DIR:-/tmp}/userland.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=tests/release/common.sh
source "$here/common.sh"

unpack_release "$tarball"
check_folder

# The moment and size of the still: rings and camera jumps, small enough to
# compare quickly. Rendered by the build machine's own program, the same
# frame from the folder must look the same within the rounding of another
# GL driver.
still_args=(--quiet --size 320x180 --seed 7)
"$build/tools/capture/orvel-capture" "${still_args[@]}" --still "45=$scratch/still-build.png"

for root in "$@"; do
  name=$(basename "$root")
  inside() { "$here/in_userland.sh" "$root" "$folder" -- "$@"; }
  libc=$(inside getconf GNU_LIBC_VERSION)
  echo "-- $name: $libc, Mesa $(inside dpkg-query -W -f '${Version}' libgl1-mesa-dri)"

  # The launcher reads this system's own C library: made to need a glibc
  # from the future, it names the one the system has.
  sed 's/^need=.*/need=99.0/' "$folder/orvel" >"$scratch/orvel-future"
  status=0
  said=$(inside sh "$scratch/orvel-future" 2>&1) || status=$?
  [[ $status -eq 1 && "$said" == "orvel: needs glibc 99.0 or newer; this system has ${libc}" ]] ||
    fail "$name: the launcher, needing glibc 99.0: status $status, said: $said"

  resolved=$(inside ldd /opt/lib/orvel /opt/lib/orvel-capture 2>&1) || fail "$name: ldd failed: $resolved"
  if grep -q "not found" <<<"$resolved"; then fail "$name: a library is not found:"$'\n'"$resolved"; fi

  cat >"$scratch/orvel-in-$name" <<RUN
#!/bin/sh
exec "$here/in_userland.sh" "$root" "$folder" -- /opt/orvel
RUN
  chmod +x "$scratch/orvel-in-$name"
  check_demo_runs "$scratch/orvel-in-$name" "$name"

  status=0
  err=$(inside /opt/orvel-capture "${still_args[@]}" --still "45=$scratch/still-$name.png" 2>&1) || status=$?
  if [[ $status -ne 0 || ! -s "$scratch/still-$name.png" ]]; then
    fail "$name: orvel-capture wrote no still (status $status): $err"
  else
    # PSNR over the whole frame: a different picture scores far below this.
    psnr=$(ffmpeg -hide_banner -nostats -i "$scratch/still-$name.png" -i "$scratch/still-build.png" \
      -lavfi psnr -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p')
    echo "-- $name: the still against the build's own, PSNR $psnr dB"
    [[ "$psnr" == inf ]] || awk -v p="$psnr" 'BEGIN { exit !(p >= 30) }' ||
      fail "$name: the still differs from the build's own (PSNR ${psnr:-none} dB)"
  fi
done

if [[ $failures -ne 0 ]]; then
  echo "$failures failure(s) of the unpacked release in Debian userlands"
  exit 1
fi
echo "the unpacked release runs in: $(for root in "$@"; do basename "$root"; done | paste -sd ' ')"
