#!/usr/bin/env bash
# Runs a command on a Wayland compositor of its own: weston's headless backend, on a socket and a
# runtime folder of its own, so that two runs never meet. The command runs with WAYLAND_DISPLAY
# and XDG_RUNTIME_DIR set and QT_QPA_PLATFORM=wayland; its exit status is the script's, and the
# compositor stops when it ends.
#
#   tools/wayland-session.sh COMMAND [ARGUMENTS...]
#
# Needs weston and, for Qt programs, qt6-wayland.
set -uo pipefail
if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENTS...]" >&2
  exit 2
fi
if ! command -v weston >/dev/null 2>&1; then
  echo "error: weston is missing (Debian package weston)" >&2
  exit 2
fi
runtime="$(mktemp -d "${TMPDIR:-/tmp}/brisora-wayland.XXXXXX")"
chmod 700 "$runtime"
socket="wayland-brisora"
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --socket="$socket" --idle-time=0 \
  >"$runtime/weston.log" 2>&1 &
compositor=$!
trap 'kill "$compositor" 2>/dev/null; wait "$compositor" 2>/dev/null; rm -rf "$runtime"' EXIT
for _ in $(seq 1 100); do
  [ -S "$runtime/$socket" ] && break
  if ! kill -0 "$compositor" 2>/dev/null; then
    echo "error: weston did not start:" >&2
    cat "$runtime/weston.log" >&2
    exit 2
  fi
  sleep 0.1
done
XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@"
