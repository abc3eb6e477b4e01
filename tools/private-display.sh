#!/usr/bin/env bash
# Runs a command on an X server of its own (Xvfb), which picks a free display number itself and
# reports it (-displayfd): two runs on one machine never take the same display.
#
#   tools/private-display.sh [-s "SERVER ARGUMENTS"] COMMAND [ARGUMENTS...]
#
# SERVER ARGUMENTS default to "-screen 0 1024x768x24". The command runs with DISPLAY set to the
# server's display; its exit status is the script's, and the server stops when it ends.
set -uo pipefail

server_arguments="-screen 0 1024x768x24"
if [ "${1:-}" = "-s" ] && [ $# -ge 2 ]; then
  server_arguments="$2"
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: $0 [-s \"SERVER ARGUMENTS\"] COMMAND [ARGUMENTS...]" >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "error: Xvfb is missing (Debian package xvfb)" >&2
  exit 2
fi

number_file="$(mktemp)"
# shellcheck disable=SC2086
Xvfb -displayfd 3 $server_arguments -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -f "$number_file"' EXIT

number=
for _ in $(seq 1 300); do
  number="$(sed -n '1{/^[0-9][0-9]*$/p}' "$number_file")"
  [ -n "$number" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$number" ]; then
  echo "error: Xvfb did not report a display" >&2
  exit 2
fi

DISPLAY=":$number" "$@"
