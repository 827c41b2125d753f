#!/usr/bin/env bash
# scripts/debian-root makes no tree from an archive it cannot verify: without
# its keyring, from a Release that is not signed, and from one signed by a
# key that is not in the keyring. An archive signed by a key that is, which
# then fails later for holding no packages, shows that the refusals above
# are for the signature. And a half-made tree left with a mount inside (a
# run killed halfway) is unmounted before it is removed, so that nothing
# behind the mount is deleted. The archives are local ones, made here;
# nothing is downloaded. As root (debootstrap, mount).
#
#   debian_root_test.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
debian_root="$here/../../scripts/debian-root"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# A throwaway signing key, and the keyring that trusts it.
export GNUPGHOME="$scratch/gnupg"
mkdir -m 700 "$GNUPGHOME"
gpg --batch --quiet --passphrase '' --quick-gen-key 'Orvel archive test <test@invalid>' ed25519 sign never 2>/dev/null
gpg --batch --quiet --export >"$scratch/test-key.gpg"
debian_keyring=/usr/share/keyrings/debian-archive-keyring.gpg

# An archive of Debian 11 with no packages in it: its Release, signed as
# SIGNING says (none, or by the throwaway key).
make_archive() {
  local dists="$scratch/archive-$1/dists/bullseye"
  mkdir -p "$dists"
  printf 'Origin: Debian\nSuite: oldstable\nCodename: bullseye\nArchitectures: amd64\nComponents: main\n' >"$dists/Release"
  if [[ "$1" == signed ]]; then
    gpg --batch --quiet --clearsign -o "$dists/InRelease" "$dists/Release"
    gpg --batch --quiet --detach-sign -o "$dists/Release.gpg" "$dists/Release"
  fi
  echo "file://$scratch/archive-$1"
}
unsigned=$(make_archive unsigned)
signed=$(make_archive signed)

cases=(
  # archive | keyring | what debian-root's output or debootstrap's log says
  "$signed|$scratch/no-keyring.gpg|no archive keyring at $scratch/no-keyring.gpg"
  "$unsigned|$debian_keyring|Failed getting release signature file"
  "$signed|$debian_keyring|Release signed by unknown key"
  "$signed|$scratch/test-key.gpg|Valid Release signature"
)
for row in "${cases[@]}"; do
  IFS='|' read -r archive keyring want <<<"$row"
  roots="$scratch/roots"
  rm -rf "$roots"
  mkdir "$roots"
  status=0
  out=$(ORVEL_DEBIAN_ROOTS="$roots" ORVEL_DEBIAN_MIRROR="$archive" ORVEL_DEBIAN_KEYRING="$keyring" \
    "$debian_root" --log "$scratch/log" bullseye 2>&1) || status=$?
  said="$out"$'\n'"$(cat "$scratch/log" 2>/dev/null || true)"
  rm -f "$scratch/log"
  [[ $status -ne 0 ]] || fail "${archive##*/} with $keyring: a tree was made: $out"
  grep -qF "$want" <<<"$said" || fail "${archive##*/} with $keyring: no '$want' in:"$'\n'"$said"
  [[ ! -e "$roots/bullseye" ]] || fail "${archive##*/} with $keyring: the tree is there"
done

# A half-made tree with a folder of the host bound inside, as a killed
# debootstrap leaves its /proc; the next run removes the tree first.
roots="$scratch/roots"
rm -rf "$roots"
mkdir -p "$roots/bullseye.new/host" "$scratch/host"
touch "$scratch/host/kept"
mount --bind "$scratch/host" "$roots/bullseye.new/host"
status=0
ORVEL_DEBIAN_ROOTS="$roots" ORVEL_DEBIAN_MIRROR="$unsigned" "$debian_root" --log "$scratch/log" bullseye >/dev/null 2>&1 ||
  status=$?
if findmnt --mountpoint "$roots/bullseye.new/host" >/dev/null; then
  fail "the mount inside the half-made tree is still there"
  umount "$roots/bullseye.new/host"
fi
[[ -f "$scratch/host/kept" ]] || fail "removing the half-made tree deleted a file behind a mount inside it"
[[ $status -ne 0 ]] || fail "the unsigned archive made a tree after the half-made one was removed"

if [[ $failures -ne 0 ]]; then
  echo "$failures failure(s) in making Debian trees"
  exit 1
fi
echo "debian-root refuses an archive it cannot verify, and unmounts before it removes"
