#!/usr/bin/env bash
# Installs everything the build, the program and the tests need on Debian 12.
# Idempotent: packages already present are skipped; needs root (or sudo).
set -euo pipefail

PKGS=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins libgl-dev
  qt6-l10n-tools qt6-tools-dev qt6-translations-l10n
  libyaml-cpp-dev
  clang libclang-rt-14-dev
  xvfb xauth trayer xdotool imagemagick x11-utils
  fonts-dejavu-core
  python3-fonttools python3-brotli python3-pil
  procps
  lintian desktop-file-utils appstream file man-db
  libxcb1-dev
  dbus python3-dbus python3-gi
  haskell-status-notifier-item-utils haskell-gtk-sni-tray-utils openbox
  at-spi2-core python3-pyatspi
  qt6-wayland weston
  g++-mingw-w64-x86-64-posix
)

missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
