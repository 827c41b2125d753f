#!/usr/bin/env bash
# The aarch64 release tarball (scripts/release --arch arm64), unpacked and
# run in a minimal Debian 11 arm64 system (scripts/debian-root
# bullseye-arm64: Mesa's GL driver, libX11, libasound) under qemu-user,
# through binfmt_misc (scripts/qemu-binfmt). The virtual desktop's X server
# on this machine serves the arm64 client over its socket. Runs inside the
# virtual desktop (scripts/vdesk), as root (chroot).
#
#   aarch64_test.sh TARBALL BUILD_DIR ROOT
#
# BUILD_DIR is the x86-64 release build: its orvel-capture renders the still
# that the arm64 one's is compared with.
set -euo pipefail
[[ $# -eq 3 ]] || { echo "usage: aarch64_test.sh TARBALL BUILD_DIR ROOT" >&2; exit 2; }
tarball=$(realpath "$1")
build=$(realpath "$2")
root=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d "${ORVEL_VDESK_DIR:-/tmp}/aarch64.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=tests/release/common.sh
source "$here/common.sh"

unpack_release "$tarball"
check_folder

# Every file is an aarch64 one, and each of its loadable segments is aligned
# for 64 KiB pages, so that it loads on 16 KiB- and 64 KiB-page kernels.
for object in "${elves[@]}"; do
  machine=$(readelf -h "$object" | sed -n 's/^ *Machine: *//p')
  [[ "$machine" == AArch64 ]] || fail "${object#"$folder"/} is for $machine, not AArch64"
  aligns=$(readelf -lW "$object" | awk '$1 == "LOAD" { print $NF }' | sort -u | paste -sd ' ')
  echo "-- ${object#"$folder"/}: LOAD alignment $aligns"
  for align in $aligns; do
    ((align >= 0x10000)) || fail "${object#"$folder"/} has a segment aligned to $align, below 64 KiB"
  done
done

inside() { "$here/in_userland.sh" "$root" "$folder" -- "$@"; }
# The system is an arm64 one, run by qemu: its own programs report aarch64.
[[ "$(inside uname -m)" == aarch64 ]] || fail "the tree does not run as aarch64"
libc=$(inside getconf GNU_LIBC_VERSION)
# The tree is unpacked, with no dpkg database: its Mesa is the pinned one,
# which debian-root checked when it made the tree.
mesa=$(awk '$1 == "bullseye" && $2 == "libgl1-mesa-dri" { print $3 }' "$here/../../packaging/debian-pins.txt")
echo "-- $(basename "$root"): $libc, Mesa $mesa, under $(inside uname -m)"

# The launcher reads this system's own C library, as on x86-64.
sed 's/^need=.*/need=99.0/' "$folder/orvel" >"$scratch/orvel-future"
status=0
said=$(inside sh "$scratch/orvel-future" 2>&1) || status=$?
[[ $status -eq 1 && "$said" == "orvel: needs glibc 99.0 or newer; this system has ${libc}" ]] ||
  fail "the launcher, needing glibc 99.0: status $status, said: $said"

resolved=$(inside ldd /opt/lib/orvel /opt/lib/orvel-capture 2>&1) || fail "ldd failed: $resolved"
if grep -q "not found" <<<"$resolved"; then fail "a library is not found:"$'\n'"$resolved"; fi

usage=$(inside /opt/orvel-capture --help) || fail "orvel-capture --help failed"
grep -q '^usage: orvel-capture' <<<"$usage" || fail "orvel-capture --help printed no usage"

# The still at 45 s, as the other userlands render it, against the x86-64
# build's: the same frame from llvmpipe on another processor. Only the PSNR
# is judged: another Mesa on other vector units may round single pixels
# further apart than the same driver does.
still_args=(--quiet --size 320x180 --seed 7)
"$build/tools/capture/orvel-capture" "${still_args[@]}" --still "45=$scratch/still-x86_64.png"
status=0
err=$(inside /opt/orvel-capture "${still_args[@]}" --still "45=$scratch/still-aarch64.png" 2>&1) || status=$?
if [[ $status -ne 0 || ! -s "$scratch/still-aarch64.png" ]]; then
  fail "orvel-capture wrote no still (status $status): $err"
else
  compared=$("$here/../drivers/compare_stills.py" --max-level 255 --min-psnr 40 \
    "$scratch/still-aarch64.png" "$scratch/still-x86_64.png") || fail "the still differs from x86-64's: $compared"
  echo "-- the still at 45 s against x86-64's: $compared"
fi

if [[ $failures -ne 0 ]]; then
  echo "$failures failure(s) of the aarch64 release under emulation"
  exit 1
fi
echo "the unpacked aarch64 release renders in $(basename "$root") under qemu-user"
