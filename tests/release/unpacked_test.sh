#!/usr/bin/env bash
# The release tarball, unpacked into a temporary folder, on a system whose
# copies of the libraries the build links cannot be loaded. Runs inside the
# virtual desktop (scripts/vdesk).
#
#   unpacked_test.sh TARBALL BUILD_DIR
#
# BUILD_DIR is the release build: its orvel shows that the hiding works (it
# cannot start), and its orvel_e2e_tests watch the unpacked orvel run.
set -euo pipefail
tarball=$(realpath "$1")
build=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
hide="$here/hide_system_copies.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# shellcheck source=tests/release/common.sh
source "$here/common.sh"

unpack_release "$tarball"
check_folder
check_launchers

# Everything the build takes from the system beyond the list above, hidden.
# ALSA's own null device: the sound server's ALSA plugin itself links the
# system's libvorbis and libogg.
# libgcc_s and zlib stay: the programs take them from the system.
all_hidden=(libglfw libspng libfmt libvorbis libvorbisfile libogg libstdc++)
echo 'pcm.!default { type null }' >"$scratch/alsa-null.conf"
hidden() { "$hide" "${all_hidden[@]}" -- "$@"; }

if output=$(hidden "$build/src/orvel" 2>&1); then
  fail "the build's own orvel started with its libraries hidden: the hiding does not work"
elif ! grep -q "error while loading shared libraries" <<<"$output"; then
  fail "the build's own orvel failed otherwise than by a missing library: $output"
fi

for program in orvel orvel-capture; do
  resolved=$(hidden ldd "$folder/lib/$program" 2>&1) || fail "$program: ldd failed"
  if grep -q "not found" <<<"$resolved"; then fail "$program: a library is not found:"$'\n'"$resolved"; fi
  for library in "$folder"/lib/lib*.so*; do
    soname=$(basename "$library")
    grep -qF "$soname => $folder/lib/$soname " <<<"$resolved" || fail "$program does not load $soname from the folder"
  done
done

usage=$(hidden "$folder/orvel-capture" --help) || fail "orvel-capture --help failed"
grep -q '^usage: orvel-capture' <<<"$usage" || fail "orvel-capture --help printed no usage"

status=0
err=$(hidden env PATH=/nonexistent "$folder/orvel-capture" --quiet "$scratch/film.mp4" 2>&1 >/dev/null) || status=$?
[[ $status -eq 1 ]] || fail "orvel-capture without ffmpeg ended with status $status"
grep -q "ffmpeg is not on PATH" <<<"$err" || fail "orvel-capture without ffmpeg did not say so: $err"

# As far as the program goes without a GL driver (which links libstdc++
# itself): the sound output opened, the track decoding, GLFW started and
# finding no display, neither X nor Wayland: one line, and nothing from
# libwayland about the runtime folder it would look for a compositor in.
status=0
err=$(hidden env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR ALSA_CONFIG_PATH="$scratch/alsa-null.conf" "$folder/orvel" 2>&1 >/dev/null) || status=$?
[[ $status -eq 1 && "$err" == "failed to initialize GLFW: Internal" ]] ||
  fail "orvel without a display, all hidden: status $status, said: $err"

# The whole program with picture and sound, watched by the end-to-end test
# of the demo. The GL driver links libstdc++ and libgcc_s, and the sound
# server's ALSA plugin libvorbis and libogg, so those stay; the loader's
# record shows that none of the folder's objects asked for them. GLFW's
# optional X extension libraries go too, but for libXxf86vm, which the GL
# driver links.
cat >"$scratch/orvel" <<RUN
#!/bin/sh
exec "$hide" --ld-debug "$scratch/loader" libglfw libspng libfmt libXrandr libXi libXcursor libXinerama libXrender \
  -- "$folder/orvel"
RUN
chmod +x "$scratch/orvel"
check_demo_runs "$scratch/orvel" "the build machine, its libraries hidden"
loader=$(cat "$scratch"/loader.*)
# What the folder's objects asked for, as "name requester" pairs.
asked=$(sed -n "s#.*file=\([^ ]*\) \[[0-9]*\];  \(needed\|dynamically loaded\) by \($folder/[^ ]*\) .*#\1 \3#p" <<<"$loader")
[[ -n "$asked" ]] || fail "the loader's record names nothing the folder asked for"
while read -r name requester; do
  name=$(basename "$name")
  [[ "$name" =~ $system_library || -f "$folder/lib/$name" ]] && continue
  [[ "$requester" == "$folder/lib/libglfw.so.3" && "$name" =~ $opened_library ]] && continue
  fail "$(basename "$requester") asked the system for $name"
done <<<"$asked"
initialised=$(sed -n 's/^ *[0-9]*:[[:space:]]*calling init: //p' <<<"$loader")
for library in "$folder"/lib/lib*.so*; do
  grep -qxF "$library" <<<"$initialised" || fail "$(basename "$library") was not loaded from the folder"
done

if [[ $failures -ne 0 ]]; then
  echo "$failures failure(s) in the unpacked release"
  exit 1
fi
echo "the unpacked release runs from its folder ($(basename "$folder"))"
