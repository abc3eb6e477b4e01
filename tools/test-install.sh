#!/usr/bin/env bash
# Installs a built tree into a fresh temporary prefix, checks the installed files and starts the
# installed program against the sample service on a virtual display.
#
#   tools/test-install.sh BUILD_DIR
#
# Needs: cmake, Xvfb (xvfb), xwininfo (x11-utils); uses xdotool, import (imagemagick),
# desktop-file-validate (desktop-file-utils) and appstreamcli (appstream) when they are there.
# Prints one PASS/FAIL line per check and exits non-zero when any check failed.
# tools/test-deb.sh sources this file for the start-up check.

BRISORA_APP_ID=io.github.brisora.Brisora
BRISORA_TOOLS_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
BRISORA_ICON_SIZES=(16 24 32 48 64 128 256)
brisora_failures=0

brisora_pass() { echo "PASS: $*"; }
brisora_fail() { echo "FAIL: $*"; brisora_failures=$((brisora_failures + 1)); }
brisora_info() { echo "INFO: $*"; }
brisora_check() { # DESCRIPTION COMMAND...
  local what="$1"; shift
  if "$@"; then brisora_pass "$what"; else brisora_fail "$what"; fi
}
# Like brisora_check, but shows the command's output only when it fails.
brisora_check_quiet() { # DESCRIPTION COMMAND...
  local what="$1" output; shift
  if output="$("$@" 2>&1)"; then
    brisora_pass "$what"
  else
    brisora_fail "$what"
    printf '%s\n' "$output" | sed 's/^/    /'
  fi
}

# The sample service's executable in BUILD_DIR, found by name.
brisora_find_sample_service() {
  find "$1" -type f -name sample-service -perm -u+x 2>/dev/null | head -n 1
}

# The desktop entry FILE has exactly one of the menus' main categories: with two, an entry may
# show in two menus.
brisora_one_main_category() {
  local categories count=0 category
  categories="$(sed -n 's/^Categories=//p' "$1" | head -n 1)"
  IFS=';' read -r -a categories <<<"$categories"
  for category in "${categories[@]}"; do
    case "$category" in
      AudioVideo | Audio | Video | Development | Education | Game | Graphics | Network | Office | Science | Settings | System | Utility)
        count=$((count + 1)) ;;
    esac
  done
  [ "$count" -eq 1 ]
}

# Every shared library of BINARY resolves.
brisora_libraries_resolve() {
  local missing
  missing="$(ldd "$1" 2>&1 | grep 'not found' || true)"
  [ -z "$missing" ] && return 0
  echo "$missing" >&2
  return 1
}

# Starts BINARY on a virtual display with the sample service of BUILD_DIR, settings and caches in
# WORK_DIR; checks that the window "Form1" is mapped, asks for a city's data, checks that the
# program is still running and shows no error box, then stops it. Reports where icons were stored.
brisora_check_window() { # BINARY BUILD_DIR WORK_DIR
  local binary="$1" build_dir="$2" work="$3" service url service_pid
  local seconds="${BRISORA_TEST_SECONDS:-4}"

  service="$(brisora_find_sample_service "$build_dir")"
  if [ -z "$service" ]; then
    brisora_fail "sample service found in $build_dir (build the target sample-service)"
    return
  fi
  brisora_pass "sample service found: $service"
  for tool in Xvfb xwininfo; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      brisora_fail "$tool is installed (Debian: xvfb xauth x11-utils)"
      return
    fi
  done

  mkdir -p "$work/home" "$work/config" "$work/cache" "$work/runtime"
  chmod 700 "$work/runtime"
  "$service" >"$work/service.out" 2>"$work/service.err" &
  service_pid=$!
  url=""
  for _ in $(seq 1 100); do
    url="$(sed -n 's/^listening on \(http:[^ ]*\)$/\1/p' "$work/service.out" | head -n 1)"
    [ -n "$url" ] && break
    kill -0 "$service_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$url" ]; then
    brisora_fail "sample service listens (see $work/service.err)"
    kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null
    return
  fi
  brisora_pass "sample service listens on $url"

  # Runs inside the virtual display; writes one KEY=VALUE line per finding into $work/display.txt.
  cat >"$work/display.sh" <<'EOF'
#!/usr/bin/env bash
work="$1"; binary="$2"; seconds="$3"
out="$work/display.txt"; : >"$out"
"$binary" >"$work/program.out" 2>"$work/program.err" &
pid=$!
window=""
# The window is named before it is mapped: wait until it is viewable too.
for _ in $(seq 1 150); do
  window="$(xwininfo -root -tree 2>/dev/null | grep -m1 '"Form1"' | awk '{print $1}')"
  [ -n "$window" ] && xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
echo "window=$window" >>"$out"
if [ -n "$window" ]; then
  echo "mapstate=$(xwininfo -id "$window" | sed -n 's/^ *Map State: *//p')" >>"$out"
  echo "geometry=$(xwininfo -root -tree | grep -m1 '"Form1"' | sed 's/^ *//')" >>"$out"
  if command -v xdotool >/dev/null 2>&1; then
    # "Obtener datos de una ciudad": the city's current weather with its icon, then the next hours.
    sleep 1
    xdotool mousemove --window "$window" 140 65 click 1 && echo "clicked=yes" >>"$out"
  fi
fi
sleep "$seconds"
if kill -0 "$pid" 2>/dev/null; then echo "running=yes" >>"$out"; else echo "running=no" >>"$out"; fi
others="$(xwininfo -root -tree 2>/dev/null | grep -o '^ *0x[0-9a-f]* "[^"]*"' | grep -v '"Form1"' \
  | sed 's/^ *0x[0-9a-f]* //' | sort -u | tr '\n' ' ')"
echo "others=$others" >>"$out"
command -v import >/dev/null 2>&1 && import -window root "$work/screen.png" 2>/dev/null
if kill -0 "$pid" 2>/dev/null; then
  kill -TERM "$pid"
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
fi
wait "$pid" 2>/dev/null
echo "exit=$?" >>"$out"
EOF
  HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" \
    XDG_RUNTIME_DIR="$work/runtime" BRISORA_SERVICE_URL="$url" BRISORA_ICON_URL="$url" \
    BRISORA_SERVICE_KEY="" QT_QPA_PLATFORM=xcb \
    "$BRISORA_TOOLS_DIR/private-display.sh" bash "$work/display.sh" "$work" "$binary" "$seconds" \
    >"$work/xvfb.out" 2>&1
  kill "$service_pid" 2>/dev/null; wait "$service_pid" 2>/dev/null

  local window mapstate running others
  window="$(sed -n 's/^window=//p' "$work/display.txt" 2>/dev/null)"
  mapstate="$(sed -n 's/^mapstate=//p' "$work/display.txt" 2>/dev/null)"
  running="$(sed -n 's/^running=//p' "$work/display.txt" 2>/dev/null)"
  others="$(sed -n 's/^others=//p' "$work/display.txt" 2>/dev/null)"
  if [ -n "$window" ] && [ "$mapstate" = IsViewable ]; then
    brisora_pass "window \"Form1\" is mapped ($(sed -n 's/^geometry=//p' "$work/display.txt"))"
  else
    brisora_fail "window \"Form1\" is mapped (window '${window}', map state '${mapstate}'; see $work/program.err)"
  fi
  if grep -q '^clicked=yes' "$work/display.txt" 2>/dev/null; then
    brisora_info "clicked \"Obtener datos de una ciudad\""
  else
    brisora_info "did not click \"Obtener datos de una ciudad\" (no window or no xdotool)"
  fi
  if [ "$running" = yes ]; then
    brisora_pass "program still running after ${seconds}s"
  else
    brisora_fail "program still running after ${seconds}s (see $work/program.err)"
  fi
  case " $others " in
    *'"Error"'* | *'"Warning"'* | *'"Application Error"'*)
      brisora_fail "no message box is open (top-level windows besides Form1: $others)" ;;
    *) brisora_pass "no message box is open" ;;
  esac
  [ -f "$work/screen.png" ] && [ -n "${BRISORA_KEEP_TEST_DIR:-}" ] && brisora_info "screen saved as $work/screen.png"

  local cache="$work/cache/Brisora/Temporal" beside
  beside="$(dirname "$binary")/Temporal"
  if compgen -G "$cache/*.png" >/dev/null; then
    brisora_info "icons in the cache folder (\$XDG_CACHE_HOME/Brisora/Temporal): $(cd "$cache" && ls | tr '\n' ' ')"
  else
    brisora_info "no icons in the cache folder (\$XDG_CACHE_HOME/Brisora/Temporal)"
  fi
  if compgen -G "$beside/*.png" >/dev/null; then
    brisora_info "icons beside the executable ($beside): $(cd "$beside" && ls | tr '\n' ' ')"
  fi
}

brisora_summary() { # NAME
  if [ "$brisora_failures" -eq 0 ]; then
    echo "PASS: $1 (all checks passed)"
    return 0
  fi
  echo "FAIL: $1 ($brisora_failures check(s) failed)"
  return 1
}

brisora_test_install_main() {
  set -uo pipefail
  if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
    echo "usage: $0 BUILD_DIR   (a configured and built CMake tree)" >&2
    exit 2
  fi
  local build_dir work prefix size
  build_dir="$(cd "$1" && pwd)"
  work="$(mktemp -d "${TMPDIR:-/tmp}/brisora-install.XXXXXX")"
  # shellcheck disable=SC2064  # the folder is known now
  [ -n "${BRISORA_KEEP_TEST_DIR:-}" ] || trap "rm -rf '$work'" EXIT
  prefix="$work/prefix"
  echo "Installing $build_dir into $prefix"

  if cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" 2>&1; then
    brisora_pass "cmake --install"
  else
    cat "$work/install.log"
    brisora_fail "cmake --install"
    brisora_summary "install test"; exit 1
  fi

  local share="$prefix/share"
  brisora_check "binary bin/Brisora" test -x "$prefix/bin/Brisora" -a -f "$prefix/bin/Brisora"
  brisora_check "link bin/brisora -> Brisora" test "$(readlink "$prefix/bin/brisora" 2>/dev/null)" = Brisora
  brisora_check "desktop entry" test -f "$share/applications/$BRISORA_APP_ID.desktop"
  brisora_check "AppStream metainfo" test -f "$share/metainfo/$BRISORA_APP_ID.metainfo.xml"
  # The screenshot AppStream names by its web address is the window picture installed here.
  local shot
  shot=$(sed -n 's:.*<image[^>]*>\(.*\)</image>.*:\1:p' "$share/metainfo/$BRISORA_APP_ID.metainfo.xml" 2>/dev/null | head -n 1)
  brisora_check "metainfo screenshot is the installed window picture" \
    test -n "$shot" -a -f "$share/brisora/${shot##*/}"
  for size in "${BRISORA_ICON_SIZES[@]}"; do
    brisora_check "icon ${size}x${size}" test -s "$share/icons/hicolor/${size}x${size}/apps/$BRISORA_APP_ID.png"
  done
  brisora_check "scalable icon" test -s "$share/icons/hicolor/scalable/apps/$BRISORA_APP_ID.svg"
  brisora_check "desktop entry names one main category" brisora_one_main_category "$share/applications/$BRISORA_APP_ID.desktop"
  brisora_check "share/doc/brisora/README.md names the setting ServiceKey" \
    grep -q 'ServiceKey' "$share/doc/brisora/README.md"
  if [ -x "$prefix/bin/Brisora" ]; then
    brisora_check "installed binary's libraries resolve" brisora_libraries_resolve "$prefix/bin/Brisora"
  fi
  if command -v desktop-file-validate >/dev/null 2>&1; then
    brisora_check_quiet "desktop-file-validate" desktop-file-validate "$share/applications/$BRISORA_APP_ID.desktop"
  else
    brisora_info "desktop-file-validate not installed (Debian: desktop-file-utils); skipped"
  fi
  if command -v appstreamcli >/dev/null 2>&1; then
    brisora_check_quiet "appstreamcli validate --no-net" \
      appstreamcli validate --no-net "$share/metainfo/$BRISORA_APP_ID.metainfo.xml"
  else
    brisora_info "appstreamcli not installed (Debian: appstream); skipped"
  fi

  if [ -x "$prefix/bin/Brisora" ]; then
    brisora_check_window "$prefix/bin/Brisora" "$build_dir" "$work/run"
  fi
  [ -n "${BRISORA_KEEP_TEST_DIR:-}" ] && brisora_info "test folder kept: $work"
  brisora_summary "install test"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  brisora_test_install_main "$@"
  exit $?
fi
