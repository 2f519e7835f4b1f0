#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Safe to run again; works as root and uses sudo otherwise.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# SQLCipher 4.6 lives in bookworm-backports; the 3.4 in bookworm main cannot
# encipher a plain file or back up into an enciphered one. The backports source
# takes the URIs and keyring of the machine's own Debian source.
backports=/etc/apt/sources.list.d/backports.sources
if [ ! -f "$backports" ]; then
  src=""
  for f in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    if grep -qE '^Suites:.*\bbookworm\b' "$f"; then src="$f"; break; fi
  done
  uris="http://deb.debian.org/debian"
  signed="/usr/share/keyrings/debian-archive-keyring.gpg"
  if [ -n "$src" ]; then
    # The first stanza that carries the plain bookworm suite.
    uris=$(awk '/^URIs:/{u=$2} /^Suites:.*bookworm( |$)/{print u; exit}' "$src")
    signed=$(awk '/^Signed-By:/{print $2; exit}' "$src")
    [ -n "$uris" ] || uris="http://deb.debian.org/debian"
    [ -n "$signed" ] || signed="/usr/share/keyrings/debian-archive-keyring.gpg"
  fi
  printf 'Types: deb\nURIs: %s\nSuites: bookworm-backports\nComponents: main\nSigned-By: %s\n' \
    "$uris" "$signed" | $SUDO tee "$backports" >/dev/null
fi

$SUDO apt-get update -q

$SUDO apt-get install -y -q --no-install-recommends \
  build-essential cmake ninja-build pkg-config git \
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libqt6svg6 qt6-qpa-plugins qt6-l10n-tools qt6-translations-l10n \
  libgl-dev libxkbcommon-dev libxcb1-dev libfontconfig-dev \
  libboost-dev libssl-dev libicu-dev \
  libjpeg62-turbo-dev libzip-dev libpugixml-dev \
  libsodium-dev \
  libgtest-dev libgmock-dev googletest libbenchmark-dev \
  fonts-wqy-microhei xvfb xauth x11-utils imagemagick locales \
  openbox fluxbox python3 unicode-data \
  chromium

# Node drives the browser checks; a machine with its own Node keeps it.
if ! command -v npm >/dev/null 2>&1; then
  $SUDO apt-get install -y -q --no-install-recommends nodejs npm
fi

$SUDO apt-get install -y -q --no-install-recommends -t bookworm-backports \
  libsqlcipher-dev sqlcipher

# A UTF-8 locale with Chinese collation for the chinese_asc comparisons.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN.utf8$'; then
  if [ -f /etc/locale.gen ]; then
    $SUDO sed -i 's/^# *zh_CN.UTF-8 UTF-8/zh_CN.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null || true
  fi
fi
