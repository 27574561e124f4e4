#!/usr/bin/env bash
# Installs every Debian package needed to build, test and run Tavrel and Brimlet.
# Quick when everything is already there.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6svg6 libgl-dev
  libsqlite3-dev sqlite3 libbenchmark-dev
  xvfb xauth fonts-dejavu-core poppler-utils xdg-utils
  desktop-file-utils appstream libxml2-utils shared-mime-info dpkg-dev
  libpq-dev postgresql postgresql-common
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
