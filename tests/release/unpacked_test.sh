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

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

mkdir "$scratch/unpacked"
tar -xzf "$tarball" -C "$scratch/unpacked"
folders=("$scratch"/unpacked/*)
[[ ${#folders[@]} -eq 1 && -d "${folders[0]}" ]] || { echo "FAIL: the tarball holds more than one folder"; exit 1; }
folder=${folders[0]}
[[ "$(basename "$folder").tar.gz" == "$(basename "$tarball")" ]] || fail "the folder is not named as the tarball"

for file in orvel orvel-capture README.txt LICENSE contact-sheet.png SHA256SUMS THIRD-PARTY-LICENSES.txt; do
  [[ -f "$folder/$file" ]] || fail "$file is missing"
done
[[ -x "$folder/orvel" && -x "$folder/orvel-capture" ]] || fail "the programs are not executable"
if ! (cd "$folder" && sha256sum --quiet -c SHA256SUMS); then fail "SHA256SUMS does not match"; fi
listed=$(awk '{ print $2 }' "$folder/SHA256SUMS" | sort)
present=$(cd "$folder" && find . -type f ! -name SHA256SUMS -printf '%P\n' | sort)
[[ "$listed" == "$present" ]] || fail "SHA256SUMS does not cover exactly the folder's files"

# The libraries that may come from the system; everything else the folder's
# programs and libraries need must be in the folder.
system_library='^(libc|libm|libdl|libpthread|librt)\.so\.[0-9]+$|^ld-linux-x86-64\.so\.2$'
system_library+='|^libGL(X|dispatch)?\.so\.[0-9]+$|^libX11\.so\.6$|^libxcb\.so\.1$|^libXau\.so\.6$'
system_library+='|^libXdmcp\.so\.6$|^libasound\.so\.2$'
elves=()
for file in "$folder"/*; do
  if [[ "$(head -c 4 "$file")" == $'\x7fELF' ]]; then elves+=("$file"); fi
done
for object in "${elves[@]}"; do
  for soname in $(readelf -d "$object" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [[ "$soname" =~ $system_library || -f "$folder/$soname" ]] || fail "$(basename "$object") needs $soname from the system"
  done
done

glibc=$(for object in "${elves[@]}"; do objdump -T "$object"; done |
  grep -o 'GLIBC_[0-9][0-9.]*' | sed 's/GLIBC_//' | sort -V | tail -n 1)
grep -q "glibc $glibc or newer" "$folder/README.txt" || fail "README.txt does not name glibc $glibc, the newest the binaries ask for"

# Everything the build takes from the system beyond the list above, hidden.
# ALSA's own null device: the sound server's ALSA plugin itself links the
# system's libvorbis and libogg.
all_hidden=(libglfw libspng libfmt libvorbis libvorbisfile libogg libstdc++ libgcc_s libz)
echo 'pcm.!default { type null }' >"$scratch/alsa-null.conf"
hidden() { "$hide" "${all_hidden[@]}" -- "$@"; }

if output=$(hidden "$build/src/orvel" 2>&1); then
  fail "the build's own orvel started with its libraries hidden: the hiding does not work"
elif ! grep -q "error while loading shared libraries" <<<"$output"; then
  fail "the build's own orvel failed otherwise than by a missing library: $output"
fi

for program in orvel orvel-capture; do
  resolved=$(hidden ldd "$folder/$program" 2>&1) || fail "$program: ldd failed"
  if grep -q "not found" <<<"$resolved"; then fail "$program: a library is not found:"$'\n'"$resolved"; fi
  for library in "$folder"/lib*.so*; do
    soname=$(basename "$library")
    grep -qF "$soname => $folder/$soname " <<<"$resolved" || fail "$program does not load $soname from the folder"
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
# finding no display.
status=0
err=$(hidden env -u DISPLAY ALSA_CONFIG_PATH="$scratch/alsa-null.conf" "$folder/orvel" 2>&1 >/dev/null) || status=$?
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
exec "$hide" --ld-debug "$scratch/loader" libglfw libspng libfmt libz libXrandr libXi libXcursor libXinerama libXrender \
  -- "$folder/orvel"
RUN
chmod +x "$scratch/orvel"
if ! ORVEL_DEMO_BINARY="$scratch/orvel" "$build/tests/orvel_e2e_tests" \
  --gtest_filter=Demo.PrintsShowsPlaysAndClosesOnRequest --gtest_brief=1; then
  fail "the unpacked orvel does not pass the demo's end-to-end test"
fi
loader=$(cat "$scratch"/loader.*)
# What the folder's objects asked for, as "name requester" pairs.
asked=$(sed -n "s#.*file=\([^ ]*\) \[[0-9]*\];  \(needed\|dynamically loaded\) by \($folder/[^ ]*\) .*#\1 \3#p" <<<"$loader")
[[ -n "$asked" ]] || fail "the loader's record names nothing the folder asked for"
glfw_optional='^lib(Xrandr|Xi|Xcursor|Xinerama|Xrender|Xxf86vm|X11-xcb)\.so\.[0-9]+$'
while read -r name requester; do
  name=$(basename "$name")
  [[ "$name" =~ $system_library || -f "$folder/$name" ]] && continue
  [[ "$requester" == "$folder/libglfw.so.3" && "$name" =~ $glfw_optional ]] && continue
  fail "$(basename "$requester") asked the system for $name"
done <<<"$asked"
initialised=$(sed -n 's/^ *[0-9]*:[[:space:]]*calling init: //p' <<<"$loader")
for library in "$folder"/lib*.so*; do
  grep -qxF "$library" <<<"$initialised" || fail "$(basename "$library") was not loaded from the folder"
done

if [[ $failures -ne 0 ]]; then
  echo "$failures failure(s) in the unpacked release"
  exit 1
fi
echo "the unpacked release runs from its folder ($(basename "$folder"))"
