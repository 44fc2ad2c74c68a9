#!/usr/bin/env bash
# Installs the Debian packages that building and testing Rolmena needs.
# Only what is missing is installed, so a machine that has everything pays
# nothing; apt-get runs through sudo when we are not root.
set -euo pipefail

packages=(
  g++
  cmake
  ninja-build
  pkg-config
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  # The screens and printing
  qt6-base-dev
  qt6-qpa-plugins
  fonts-liberation2
  fonts-dejavu-extra
  fontconfig
  # A real print queue that writes PDF files, for the end-to-end print test
  cups
  cups-client
  cups-bsd
  printer-driver-cups-pdf
  poppler-utils
  # Running the program where there is no display
  xvfb
  xauth
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
