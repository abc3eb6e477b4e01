#!/usr/bin/env bash
# Starts Brisora from a build folder: tools/start-brisora.sh BUILD_DIR
# With a service key configured (BRISORA_SERVICE_KEY, or ServiceKey= in brisora.ini) Brisora talks
# to the live service; without one it runs against the sample service on 127.0.0.1, which this
# script starts and stops.
set -euo pipefail

build_dir=${1:-build}
brisora="$build_dir/Brisora"
sample_service="$build_dir/tools/sample-service/sample-service"
# The configuration file where Brisora looks for it: only an absolute XDG_CONFIG_HOME or HOME
# counts; with neither there is none.
config_base=
case "${XDG_CONFIG_HOME:-}" in
  /*) config_base=$XDG_CONFIG_HOME ;;
  *) case "${HOME:-}" in /*) config_base=$HOME/.config ;; esac ;;
esac
config_file=${config_base:+$config_base/Brisora/brisora.ini}

if [ ! -x "$brisora" ]; then
  echo "error: $brisora not found; build first (./run.sh does)." >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "error: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
  echo "Brisora has a window; run it inside a desktop session, or on a virtual display with:" >&2
  echo "  tools/private-display.sh $0 $build_dir" >&2
  exit 1
fi

# True when the configuration file holds a non-empty ServiceKey (the value itself is never shown).
config_has_key() {
  [ -n "$config_file" ] && [ -r "$config_file" ] || return 1
  local value
  value=$(sed -n -E 's/^[[:space:]]*ServiceKey[[:space:]]*=[[:space:]]*(.*)$/\1/p' "$config_file" | tail -n 1)
  value=${value%$'\r'}
  value=$(printf '%s' "$value" | sed -E 's/[[:space:]]+$//; s/^"(.*)"$/\1/')
  [ -n "$value" ]
}

if [ -n "${BRISORA_SERVICE_KEY:-}" ] || config_has_key; then
  exec "$brisora"
fi

if [ ! -x "$sample_service" ]; then
  echo "error: no service key configured and $sample_service not found; build first." >&2
  exit 1
fi

port_file=$(mktemp)
service_pid=
brisora_pid=
stop_children() {
  local pid
  for pid in $brisora_pid $service_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -f "$port_file"
}
trap stop_children EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$sample_service" >"$port_file" &
service_pid=$!

address=
for _ in $(seq 1 100); do
  address=$(sed -n -E '1s/^listening on (http:\/\/127\.0\.0\.1:[0-9]+)$/\1/p' "$port_file")
  [ -n "$address" ] && break
  if ! kill -0 "$service_pid" 2>/dev/null; then
    echo "error: the sample service stopped before it was ready." >&2
    exit 1
  fi
  sleep 0.05
done
if [ -z "$address" ]; then
  echo "error: the sample service did not say where it listens." >&2
  exit 1
fi

export BRISORA_SERVICE_URL="$address" BRISORA_ICON_URL="$address"
echo "No service key configured: using the sample service on $address (see README)."
echo "It knows Madrid, Valencia (ES and VE), Vallclara and L'Hospitalet de Llobregat; other cities are not found."

# In the background so that a signal to this script reaches the trap at once, not after Brisora ends.
"$brisora" &
brisora_pid=$!
status=0
wait "$brisora_pid" || status=$?
brisora_pid=
exit "$status"
