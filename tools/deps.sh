#!/usr/bin/env bash
# Installs the Debian packages Brisora needs that are not installed yet.
# Sourced by run.sh and test.sh; takes the package list as arguments.
brisora_install_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" && return 0
  elif command -v sudo >/dev/null 2>&1; then
    sudo apt-get update && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" && return 0
  fi
  echo "error: these Debian packages are missing and could not be installed:" >&2
  echo "  ${missing[*]}" >&2
  echo "Install them as root with: apt-get install ${missing[*]}" >&2
  return 1
}

BRISORA_BUILD_PACKAGES=(build-essential cmake pkg-config qt6-base-dev qt6-base-dev-tools qt6-charts-dev
  libqt6opengl6-dev libgl-dev libcurl4-openssl-dev nlohmann-json3-dev fonts-dejavu-core fonts-liberation2 ca-certificates libx11-dev libssl-dev libxdamage-dev)
BRISORA_TEST_PACKAGES=(xvfb xauth x11-utils xdotool openbox python3-pyatspi at-spi2-core dbus-daemon weston qt6-wayland imagemagick desktop-file-utils appstream dpkg-dev openssl clang-14 clang-format-14 clang-tidy-14 libclang-rt-14-dev libsimdjson-dev lintian man-db)
