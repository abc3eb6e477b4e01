#!/usr/bin/env bash
# Builds the Debian package of a build tree, checks its control data and contents, unpacks it
# into a clean folder and starts the unpacked program against the sample service on a virtual
# display.
#
#   tools/test-deb.sh BUILD_DIR
#
# Needs: cmake, dpkg-dev (dpkg-shlibdeps, used while packaging), man (man-db), Xvfb (xvfb),
# xwininfo (x11-utils); uses xdotool, import (imagemagick) and lintian when they are there.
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
brisora_check "package holds README.Debian" has /usr/share/doc/brisora/README.Debian
brisora_check "package holds the changelog" has /usr/share/doc/brisora/changelog.gz
brisora_check "package holds the manual page brisora.1.gz" has /usr/share/man/man1/brisora.1.gz
brisora_check "package holds the manual page Brisora.1.gz" has /usr/share/man/man1/Brisora.1.gz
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

# The manual page as man shows it, under both names of the program.
manual="$work/manual.txt"
if command -v man >/dev/null 2>&1; then
  MANPATH="$root/usr/share/man" MANWIDTH=100 man -P cat brisora >"$manual" 2>"$work/man.log"
  brisora_check "man brisora shows the page" grep -q '^BRISORA(1)' "$manual"
  brisora_check "man Brisora shows the same page" \
    bash -c "MANPATH='$root/usr/share/man' MANWIDTH=100 man -P cat Brisora 2>/dev/null | cmp -s - '$manual'"
  for section in NAME SYNOPSIS DESCRIPTION 'THE SERVICE KEY' SETTINGS ENVIRONMENT FILES LIMITS; do
    brisora_check "manual page has the section $section" grep -qx "$section" "$manual"
  done
else
  brisora_fail "man is installed (Debian: man-db)"
  zcat "$root/usr/share/man/man1/brisora.1.gz" >"$manual"
fi
for named in 'Clave del servicio' Guardar ServiceKey ServiceUrl IconUrl BRISORA_SERVICE_KEY BRISORA_SERVICE_URL \
  BRISORA_ICON_URL BRISORA_CONNECT_TIMEOUT_MS BRISORA_STALL_TIMEOUT_MS BRISORA_TRANSFER_TIMEOUT_MS BRISORA_CA_FILE \
  BRISORA_TEST_CONNECT_TO brisora.ini '32 MiB' README.Debian; do
  brisora_check "manual page names $named" grep -qF "$named" "$manual"
done

# How an installed Brisora starts: README.Debian says it, and nothing the package holds gives
# ./run.sh (the source tree's script) as a step, but the README's part for the source tree.
debian_readme="$root/usr/share/doc/brisora/README.Debian"
for named in 'Clave del servicio' BRISORA_SERVICE_KEY '    brisora' 'man brisora'; do
  brisora_check "README.Debian names $named" grep -qF "$named" "$debian_readme"
done
brisora_check "README.Debian and the manual page do not name run.sh" \
  bash -c "! grep -q 'run\.sh' '$debian_readme' '$manual'"
readme="$root/usr/share/doc/brisora/README.md"
first_run_sh="$(grep -n 'run\.sh' "$readme" | head -n 1 | cut -d: -f1)"
pointer="$(grep -n 'README\.Debian' "$readme" | head -n 1 | cut -d: -f1)"
brisora_check "README points package users to README.Debian before it first names ./run.sh" \
  test -n "$pointer" -a "${pointer:-0}" -lt "${first_run_sh:-999999}"

# Debian's own check of the package, when it is installed: no error; its warnings are printed.
if command -v lintian >/dev/null 2>&1; then
  lintian --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1
  sed -n '/^[EW]: /p' "$work/lintian.txt" | while read -r line; do brisora_info "lintian: $line"; done
  brisora_check "lintian reports no error" bash -c "! grep -q '^E: ' '$work/lintian.txt'"
else
  brisora_info "lintian is not installed: the package is not checked by it"
fi
if [ -x "$binary" ]; then
  brisora_check_window "$binary" "$build_dir" "$work/run"
fi
[ -n "${BRISORA_KEEP_TEST_DIR:-}" ] && brisora_info "test folder kept: $work"
brisora_summary "package test"
