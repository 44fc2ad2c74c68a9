#!/usr/bin/env bash
# Installs the Debian packages Rolmena needs:
#   scripts/install-deps.sh             what building and running the program need
#   scripts/install-deps.sh --package   that, and what building its Debian package
#                                       with cpack needs
#   scripts/install-deps.sh --tests     all that, and what the tests and
#                                       benchmarks need
# Only what is missing is installed, so a machine that has everything pays
# nothing; apt-get runs through sudo when we are not root.
set -euo pipefail

packages=(
  g++
  cmake
  ninja-build
  pkg-config
  qt6-base-dev
  # Qt's window-system plugins, and its own dialogs and menus in Portuguese
  qt6-qpa-plugins
  qt6-translations-l10n
  # The faces the screens and the printed listing are drawn with
  fonts-liberation2
  fonts-dejavu-extra
  fontconfig
  # Running the program where there is no display: xvfb-run
  xvfb
  xauth
  # Reading close requests from the X11 window system
  libxcb1-dev
  # Writing calendar files (iCalendar), with the zones of the system's
  # time zone database
  libical-dev
  tzdata
  # Publishing to a calendar server: the password in the desktop's keyring
  # (QtKeychain, which reaches the Secret Service through libsecret)
  qtkeychain-qt6-dev
  libsecret-1-0
  # Reading TV guides (XMLTV) as they stream, plain or gzipped, and turning
  # their titles into the listing's code page
  libexpat1-dev
  zlib1g-dev
  libicu-dev
  # The regular expressions of series and favourites rules, with limits that
  # stop a pattern that backtracks without end (PCRE2)
  libpcre2-dev
)

usage="usage: $0 [--package] [--tests]"
with_package=no
with_tests=no
for option in "$@"; do
  case "$option" in
    --package) with_package=yes ;;
    --tests) with_package=yes with_tests=yes ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done

if [ "$with_package" = yes ]; then
  packages+=(
    # cpack -G DEB: dpkg-shlibdeps finds the libraries the program depends
    # on (without it the package depends on nothing of Qt), and it asks file
    # which files are programs
    dpkg-dev
    file
  )
fi

if [ "$with_tests" = yes ]; then
  packages+=(
    libgtest-dev
    libbenchmark-dev
    # Links the test programs several times faster than GNU ld
    mold
    # The end-to-end print test starts a CUPS scheduler of its own
    cups-daemon
    # Reading printed PDF files back
    poppler-utils
    # The reminder tests run a D-Bus session bus of their own
    dbus-daemon
    # The publishing tests: a CalDAV server with a certificate made for it,
    # read back with curl; a Secret Service on a bus of their own, and
    # libsecret's client to look into it; openssl also makes the self-signed
    # certificate of the guide feed's https test server
    radicale
    openssl
    curl
    gnome-keyring
    libsecret-tools
    # A server of their own in front of Radicale that asks for Digest
    # authentication (standard library only)
    python3
    # The screens under GNOME's GTK theme for Qt in dark mode, and under a
    # window manager that frames and places windows, with keys pressed through
    # the X server, on an X server of the tests' own
    qt6-gtk-platformtheme
    openbox
    xdotool
    # Installing and packaging: the validators, the man page index, the
    # Debian package checker, readelf for the program's hardening
    desktop-file-utils
    appstream
    man-db
    lintian
    binutils
    # The window's class read on an X server: xwininfo, xprop
    x11-utils
  )
fi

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
