#!/usr/bin/env bash
# The release tarball, unpacked, as a native client of a headless Wayland
# compositor with no X server anywhere. Runs inside
# `scripts/vdesk --wayland` (sway, without XWayland).
#
#   wayland_test.sh TARBALL BUILD_DIR [ROOT...]
#
# BUILD_DIR is the release build: its orvel_hear_track judges the music the
# sink played, as the demo's end-to-end test does. Each ROOT is a Debian tree
# without X11 (scripts/debian-root trixie-wayland) to run it in too, as root.
#
# At output scale 1: the window is a fullscreen xdg-shell window titled
# "Orvel"; GL Info is printed; the flamingos show 5 s into the music; the
# music reaches the sink; a close from the compositor ends it with status 0
# and nothing on stderr but the audio output's closing line; the same in each
# Debian system without X11 given, but for the music. At scale 2: the
# window is half the output each way in the compositor's units, and its
# buffers are the output's pixels.
set -euo pipefail
[[ $# -ge 2 ]] || { echo "usage: wayland_test.sh TARBALL BUILD_DIR [ROOT...]" >&2; exit 2; }
tarball=$(realpath "$1")
build=$(realpath "$2")
shift 2
roots=("$@")
here=$(cd "$(dirname "$0")" && pwd)
look="$here/wayland_look.py"
scratch=$(mktemp -d "${ORVEL_VDESK_DIR:-/tmp}/wayland.XXXXXX")
demo=""
recorder=""
cleanup() {
  for pid in $demo $recorder; do kill "$pid" 2>/dev/null || true; done
  wait
  rm -rf "$scratch"
}
trap cleanup EXIT

# shellcheck source=tests/release/common.sh
source "$here/common.sh"

[[ -n "${WAYLAND_DISPLAY:-}" && -n "${SWAYSOCK:-}" ]] || { echo "wayland_test.sh runs inside scripts/vdesk --wayland" >&2; exit 2; }
[[ -z "${DISPLAY:-}" ]] || { echo "wayland_test.sh: an X display is set ($DISPLAY)" >&2; exit 2; }
output=HEADLESS-1
closing_line="audio output closed: sound playing through it has stopped"
# As long as start-up and a close may take on a loaded machine before the
# program counts as hung (the end-to-end tests' guard).
guard=600 # tenths of a second

unpack_release "$tarball"

# Waits (up to the guard) until COMMAND succeeds.
wait_until() {
  local _
  for _ in $(seq "$guard"); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
orvel_window() { swaymsg -t get_tree | "$look" window; }
window_shown() { [[ -n "$(orvel_window)" ]]; }
# The top left pixel tinted by the sky (the end-to-end tests' judge), read
# without starting Python: the fade-in is timed by it.
sky_shown() {
  local red green blue
  read -r red green blue < <(grim -g "0,0 1x1" -t ppm - | tail -c 3 | od -An -tu1)
  [[ -n "$blue" ]] && ((green >= 8 && blue >= green && red < green))
}
printed_gl_info() { grep -q '^GL Info: ' "$scratch/out"; }
demo_ended() { ! kill -0 "$demo" 2>/dev/null; }
# Closes the window as the compositor's own close does (a user's Mod+Shift+Q),
# and sets `status` to the program's exit status.
close_and_wait() {
  swaymsg '[title="^Orvel$"] kill' >/dev/null || fail "$1: swaymsg could not close the window"
  if wait_until demo_ended; then
    status=0
    wait "$demo" || status=$?
  else
    fail "$1: no exit after the compositor closed the window"
    status=timeout
  fi
  demo=""
}

# One run at scale 1 of COMMAND (which starts the unpacked orvel), named
# NAME: the window, GL Info, status 0 and a clean stderr on the compositor's
# close, and with MUSIC "music" the flamingos 5 s into the music and, while
# `recorder` records, the music at the sink. (Without a sound server the
# music, and with it the show, stays at its start: black.)
run_at_scale_1() {
  local name="$1" music="$2"
  shift 2
  local recording_from started sky_at need status shell fullscreen width height
  recording_from=$(date +%s%N)
  started=$(date +%s%N)
  "$@" >"$scratch/out" 2>"$scratch/err" &
  demo=$!
  wait_until window_shown || fail "$name: no window named Orvel appeared"
  read -r shell fullscreen width height <<<"$(orvel_window)"
  [[ "$shell $fullscreen ${width}x$height" == "xdg_shell 1 1920x1080" ]] ||
    fail "$name: the window is $shell, fullscreen $fullscreen, ${width}x$height; wanted a fullscreen 1920x1080 xdg_shell one"
  wait_until printed_gl_info || fail "$name: no GL Info printed"
  if [[ "$music" != music ]]; then
    :
  # The sky first shows at beat 0, 1.875 s into the music; 5 s into the
  # music the flamingos stand in the middle of the sky.
  elif wait_until sky_shown; then
    sky_at=$(date +%s%N)
    echo "$name: sky first seen $(((sky_at - started) / 1000000)) ms after the start"
    sleep "$(awk -v late="$(($(date +%s%N) - sky_at))" 'BEGIN { s = 3.125 - late / 1e9; print (s > 0 ? s : 0) }')"
    # The sky is seen late on a loaded machine (the compositor draws and
    # grim copies a whole frame at a time, each taking up to a second), and
    # the camera moves on the beats: up to four looks, a second apart, each
    # asking for lit flamingo in the middle and the sky in the corners.
    local seen=""
    for _ in 1 2 3 4; do
      grim -t ppm "$scratch/shot.ppm"
      if "$look" flamingos "$scratch/shot.ppm"; then
        seen=1
        break
      fi
      sleep 1
    done
    [[ -n "$seen" ]] || fail "$name: no flamingos in the sky 5 to 9 s into the music"
    [[ -z "${ORVEL_WAYLAND_SHOTS:-}" ]] || "$look" png "$scratch/shot.ppm" "$ORVEL_WAYLAND_SHOTS/$name.png"
    if [[ -n "${recorder:-}" ]]; then
      # The music judge needs a little over six seconds after the first
      # sound, which came 1.875 s before the sky: 5 s of it past the sky.
      need=$(awk -v t="$((sky_at - recording_from))" 'BEGIN { printf "%d", (t / 1e9 + 5) * 48000 * 4 }')
      recorded() { [[ $(stat -c %s "$scratch/music.raw") -gt $need ]]; }
      wait_until recorded || fail "$name: the recording never held the music the judge needs"
    fi
  else
    fail "$name: the sky never faded in"
  fi
  close_and_wait "$name"
  [[ "$status" == 0 ]] || fail "$name: status $status on the compositor's close"
  [[ "$(cat "$scratch/err")" == "$closing_line" ]] ||
    fail "$name: stderr held more than the closing line:"$'\n'"$(cat "$scratch/err")"
  printed_gl_info || fail "$name: GL Info missing at the end"
}

# -- scale 1, on the build machine: picture, music, stderr, status
swaymsg output "$output" scale 1 >/dev/null
parec --device=orvel.monitor --format=s16le --rate=48000 --channels=2 --raw --latency-msec=20 \
  "$scratch/music.raw" 2>/dev/null &
recorder=$!
wait_until test -s "$scratch/music.raw" || fail "the recorder never started"
run_at_scale_1 scale-1 music "$folder/orvel"
kill -INT "$recorder"
wait "$recorder" || true
recorder=""
"$build/tests/orvel_hear_track" "$scratch/music.raw" || fail "scale 1: the sink did not play the track"

# -- scale 1, in each Debian system given: Wayland's libraries and no X11.
# PulseAudio's ALSA plugin would bring libX11 back (its client library links
# it), so there is no sound server there: ALSA's null device takes the
# music, whose clock then stays at the start. The picture is judged from
# orvel-capture's still at 45 s (made through a hidden Wayland window),
# against the same still made on the build machine under this compositor.
echo 'pcm.!default { type null }' >"$scratch/alsa-null.conf"
if [[ ${#roots[@]} -gt 0 ]]; then
  still_args=(--quiet --size 320x180 --seed 7)
  "$folder/orvel-capture" "${still_args[@]}" --still "45=$scratch/still-here.png" ||
    fail "orvel-capture wrote no still under the compositor"
fi
for root in "${roots[@]}"; do
  name=$(basename "$root")
  if [[ -n "$(find "$root" -name 'libX11.so*' -print -quit)" ]]; then
    fail "$name: the tree holds libX11"
    continue
  fi
  run_at_scale_1 "$name" silent env ALSA_CONFIG_PATH="/usr/share/alsa/alsa.conf:$scratch/alsa-null.conf" \
    "$here/in_userland.sh" "$root" "$folder" -- /opt/orvel
  status=0
  err=$("$here/in_userland.sh" "$root" "$folder" -- /opt/orvel-capture "${still_args[@]}" \
    --still "45=$scratch/still-$name.png" 2>&1) || status=$?
  if [[ $status -ne 0 || ! -s "$scratch/still-$name.png" ]]; then
    fail "$name: orvel-capture wrote no still (status $status): $err"
  else
    psnr=$(ffmpeg -hide_banner -nostats -i "$scratch/still-$name.png" -i "$scratch/still-here.png" \
      -lavfi psnr -f null - 2>&1 | sed -n 's/.*PSNR.* average:\([0-9.inf]*\).*/\1/p')
    echo "$name: the still at 45 s against the build machine's, PSNR $psnr dB"
    [[ "$psnr" == inf ]] || awk -v p="$psnr" 'BEGIN { exit !(p >= 30) }' ||
      fail "$name: the still differs from the build machine's (PSNR ${psnr:-none} dB)"
  fi
done

# -- scale 2: the window in the compositor's units, its buffers in pixels.
# libwayland's own protocol log (WAYLAND_DEBUG) shows the buffers the GL
# driver hands the compositor: after the surface takes scale 2, each must be
# the output's 1920x1080 pixels, not the window's 960x540.
swaymsg output "$output" scale 2 >/dev/null
WAYLAND_DEBUG=client "$folder/orvel" >"$scratch/out" 2>"$scratch/protocol" &
demo=$!
scaled_buffer() { sed -n '/set_buffer_scale(2)/,$p' "$scratch/protocol" | grep -q 'create_buffer(new id wl_buffer@[0-9]*, 0, 1920, 1080,'; }
wait_until window_shown || fail "scale 2: no window named Orvel appeared"
read -r shell fullscreen width height <<<"$(orvel_window)"
[[ "$fullscreen ${width}x$height" == "1 960x540" ]] ||
  fail "scale 2: the window is fullscreen $fullscreen, ${width}x$height in the compositor's units; wanted 960x540"
wait_until scaled_buffer || fail "scale 2: no 1920x1080 buffer after the surface took scale 2"
small=$(sed -n '/set_buffer_scale(2)/,$p' "$scratch/protocol" | grep -o 'create_buffer([^)]*)' | grep -v ', 1920, 1080,' || true)
[[ -z "$small" ]] || fail "scale 2: buffers other than the output's pixels after scale 2: $small"
if [[ -n "${ORVEL_WAYLAND_SHOTS:-}" ]]; then
  grim -t ppm "$scratch/scale2.ppm" && "$look" png "$scratch/scale2.ppm" "$ORVEL_WAYLAND_SHOTS/scale2.png"
fi
close_and_wait "scale 2"
[[ "$status" == 0 ]] || fail "scale 2: status $status on the compositor's close"
swaymsg output "$output" scale 1 >/dev/null

if [[ $failures -ne 0 ]]; then
  echo "$failures failure(s) under the Wayland compositor"
  exit 1
fi
echo "the unpacked release runs natively under Wayland ($(basename "$folder"))"
