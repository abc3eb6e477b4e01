#!/usr/bin/env bash
# Builds the Debian package of a build tree, checks its control data and contents, unpacks it
# into a clean folder and starts the unpacked program against the sample service on a virtual
# display.
#
#   tools/test-deb.sh BUILD_DIR
#
# Needs: cmake, dpkg-dev (dpkg-shlibdeps, used while packaging), Xvfb (xvfb),
# xwininfo (x11-utils); uses xdotool and import (imagemagick) when they are there.
# Prints one PASS/FAIL line per check and exits non-zero when any check failed.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
# shellcheck source=tools/test-install.sh
. "$here/test-install.sh"

if [ $# -ne 1 ] || [ ! -f "$1/CMakeCache.txt" ]; then
  echo "usage: $0 BUILD_DIR   (a configured CMake tree)" >&2
  exit 2
fi
build_dir="$(cd "$1" && pwd)"
work="$(mktemp -d "${TMPDIR:-/tmp}/brisora-deb.XXXXXX")"
[ -n "${BRISORA_KEEP_TEST_DIR:-}" ] || trap 'rm -rf "$work"' EXIT

for tool in dpkg-deb dpkg-shlibdeps; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    brisora_fail "$tool is installed (Debian: dpkg-dev)"
    brisora_summary "package test"; exit 1
  fi
done

rm -f "$build_dir"/brisora_*.deb
echo "Building the package target of $build_dir"
if cmake --build "$build_dir" --target package -j"$(nproc)" >"$work/package.log" 2>&1; then
  brisora_pass "cmake --build --target package"
else
  tail -n 40 "$work/package.log"
  brisora_fail "cmake --build --target package"
  brisora_summary "package test"; exit 1
fi
deb="$(ls -t "$build_dir"/brisora_*.deb 2>/dev/null | head -n 1)"
if [ -z "$deb" ]; then
  brisora_fail "package file brisora_*.deb in $build_dir"
  brisora_summary "package test"; exit 1
fi
brisora_pass "package file $(basename "$deb") ($(du -k "$deb" | cut -f1) KiB)"

field() { dpkg-deb -f "$deb" "$1"; }
brisora_check "Package is brisora" test "$(field Package)" = brisora
brisora_check "Version is $(field Version)" test -n "$(field Version)"
arch="$(dpkg --print-architecture)"
brisora_check "Architecture is $arch" test "$(field Architecture)" = "$arch"
brisora_check "Section is utils" test "$(field Section)" = utils
brisora_check "Maintainer is set" test -n "$(field Maintainer)"

# Each dependency (one of its alternatives) is installed in a version that satisfies it.
depends="$(field Depends)"
brisora_check "Depends is not empty (dpkg-shlibdeps ran)" test -n "$depends"
satisfied() { # "name (op version)" or "name"
  local relation="$1" name op version installed
  name="$(echo "$relation" | sed 's/[ (].*//; s/:any$//')"
  installed="$(dpkg-query -W -f='${Status}\t${Version}\n' "$name" 2>/dev/null \
    | awk -F'\t' '$1 == "install ok installed" {print $2; exit}')"
  [ -n "$installed" ] || return 1
  if [[ "$relation" =~ \(([<>=]+)\ *([^\)]+)\) ]]; then
    op="${BASH_REMATCH[1]}"; version="${BASH_REMATCH[2]}"
    case "$op" in
      '>=') op=ge ;; '<=') op=le ;; '>>') op=gt ;; '<<') op=lt ;; '=') op=eq ;;
    esac
    dpkg --compare-versions "$installed" "$op" "$version" || return 1
  fi
  echo "$name $installed"
}
IFS=',' read -r -a dependencies <<<"$depends"
for dependency in "${dependencies[@]}"; do
  dependency="$(echo "$dependency" | sed 's/^ *//; s/ *$//')"
  [ -n "$dependency" ] || continue
  found=""
  IFS='|' read -r -a alternatives <<<"$dependency"
  for alternative in "${alternatives[@]}"; do
    alternative="$(echo "$alternative" | sed 's/^ *//; s/ *$//')"
    if found="$(satisfied "$alternative")"; then break; fi
    found=""
  done
  if [ -n "$found" ]; then
    brisora_pass "dependency $dependency installed ($found)"
  else
    brisora_fail "dependency $dependency installed"
  fi
done
brisora_info "Recommends: $(field Recommends)"
# One of the package names in Recommends, alternatives included.
recommends_has() { field Recommends | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | grep -qx "$1"; }
brisora_check "Recommends qt6-wayland" recommends_has qt6-wayland

# Contents.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents.txt"
has() { grep -qx "$1" "$work/contents.txt"; }
brisora_check "package holds /usr/bin/Brisora" has /usr/bin/Brisora
brisora_check "package holds /usr/bin/brisora" has /usr/bin/brisora
brisora_check "package holds the desktop entry" has "/usr/share/applications/$BRISORA_APP_ID.desktop"
brisora_check "package holds the metainfo" has "/usr/share/metainfo/$BRISORA_APP_ID.metainfo.xml"
for size in "${BRISORA_ICON_SIZES[@]}"; do
  brisora_check "package holds the ${size}x${size} icon" \
    has "/usr/share/icons/hicolor/${size}x${size}/apps/$BRISORA_APP_ID.png"
done
brisora_check "package holds the scalable icon" has "/usr/share/icons/hicolor/scalable/apps/$BRISORA_APP_ID.svg"
brisora_check "package holds the README" has /usr/share/doc/brisora/README.md
strays="$(grep -v -e '^/usr/bin/\(Brisora\|brisora\)$' -e '^/usr/share/' -e '/$' "$work/contents.txt" || true)"
if [ -z "$strays" ]; then
  brisora_pass "package holds nothing outside /usr/bin/Brisora, /usr/bin/brisora and /usr/share"
else
  brisora_fail "package holds nothing else (found: $(echo "$strays" | tr '\n' ' '))"
fi

# Unpacked, the program starts and shows its window.
root="$work/root"
mkdir -p "$root"
if dpkg-deb -x "$deb" "$root"; then
  brisora_pass "dpkg-deb -x into a clean folder"
else
  brisora_fail "dpkg-deb -x into a clean folder"
  brisora_summary "package test"; exit 1
fi
binary="$root/usr/bin/Brisora"
brisora_check "unpacked binary is executable" test -x "$binary"
brisora_check "unpacked link brisora -> Brisora" test "$(readlink "$root/usr/bin/brisora")" = Brisora
if command -v readelf >/dev/null 2>&1; then
  brisora_check "unpacked binary has no run path" \
    bash -c "! readelf -d '$binary' | grep -q 'R\(UN\)\?PATH'"
fi
brisora_check "unpacked binary's libraries resolve" brisora_libraries_resolve "$binary"
brisora_check "unpacked desktop entry names one main category" \
  brisora_one_main_category "$root/usr/share/applications/$BRISORA_APP_ID.desktop"
brisora_check "unpacked README names the setting ServiceKey" grep -q ServiceKey "$root/usr/share/doc/brisora/README.md"
if [ -x "$binary" ]; then
  brisora_check_window "$binary" "$build_dir" "$work/run"
fi
[ -n "${BRISORA_KEEP_TEST_DIR:-}" ] && brisora_info "test folder kept: $work"
brisora_summary "package test"
