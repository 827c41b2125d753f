#!/usr/bin/env bash
# Runs a command inside the Debian tree ROOT, as its own system, with the
# unpacked release FOLDER at /opt and the virtual desktop (scripts/vdesk) made
# visible: the X server's sockets, the desktop's folder with the sound
# server's socket, ALSA's configuration and the Wayland compositor's socket, and the desktop's environment
# (the display, the sound server, Mesa's GL 4.6 override). A private mount
# namespace holds every mount; the tree itself is not written to. The
# command replaces this script's process, so the caller sees its status and
# signals reach it.
#
#   in_userland.sh ROOT FOLDER -- command [args...]
set -euo pipefail
[[ $# -gt 3 && "$3" == "--" ]] || { echo "usage: in_userland.sh ROOT FOLDER -- command [args...]" >&2; exit 2; }
root=$(realpath "$1")
folder=$(realpath "$2")
shift 3

if [[ -z "${ORVEL_IN_USERLAND:-}" ]]; then
  ORVEL_IN_USERLAND=1 exec unshare --mount --propagation private -- "$0" "$root" "$folder" -- "$@"
fi
unset ORVEL_IN_USERLAND

mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
mount --rbind /dev "$root/dev"
mount -t proc proc "$root/proc"
# A Wayland desktop has no X sockets; its compositor's socket is in the
# desktop's folder.
if [[ -n "${DISPLAY:-}" ]]; then
  mkdir "$root/tmp/.X11-unix"
  mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
fi
if [[ -n "${ORVEL_VDESK_DIR:-}" ]]; then
  mkdir -p "$root$ORVEL_VDESK_DIR"
  mount --bind "$ORVEL_VDESK_DIR" "$root$ORVEL_VDESK_DIR"
fi
mount --bind "$folder" "$root/opt"
# HOME inside: what the GL driver and the sound client keep goes to the
# namespace's /tmp, not into the tree.
exec chroot "$root" /usr/bin/env HOME=/tmp "$@"
