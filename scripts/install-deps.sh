#!/usr/bin/env bash
# Installs every Debian package that building, running and testing need.
# Safe to run again; works as root and uses sudo otherwise.
set -euo pipefail

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# SQLCipher 4.6 lives in bookworm-backports; the 3.4 in bookworm main cannot
# encipher a plain file or back up into an enciphered one. The backports source
# takes the URIs and keyring of the machine's own bookworm source, whatever
# mirror or proxy that is; with none configured the script stops rather than
# guess one.
lists=(/etc/apt/sources.list /etc/apt/sources.list.d/*.list)
stanzas=(/etc/apt/sources.list.d/*.sources)

# True when a configured source already offers bookworm-backports.
has_backports() {
  local f
  for f in "${stanzas[@]}"; do
    [ -f "$f" ] && grep -qE '^Suites:.*[[:space:]]bookworm-backports([[:space:]]|$)' "$f" && return 0
  done
  for f in "${lists[@]}"; do
    [ -f "$f" ] && grep -qE '^[[:space:]]*deb[[:space:]].*[[:space:]]bookworm-backports([[:space:]]|$)' "$f" && return 0
  done
  return 1
}

# Prints the URIs line and the whole Signed-By field (a keyring's path, or a key
# written into the field) of the first deb stanza of the plain bookworm suite.
bookworm_stanza() {
  awk -v RS='' '
    {
      n = split($0, lines, "\n"); types = ""; suites = ""; uris = ""; signed = ""; field = ""
      for (i = 1; i <= n; i++) {
        line = lines[i]
        if (line ~ /^#/) continue
        if (line ~ /^[ \t]/) { if (field == "Signed-By") signed = signed "\n" line; continue }
        field = line; sub(/:.*/, "", field)
        value = line; sub(/^[^:]*:[ \t]*/, "", value)
        if (field == "Types") types = value
        else if (field == "Suites") suites = value
        else if (field == "URIs") uris = value
        else if (field == "Signed-By") signed = "Signed-By: " value
      }
      if ((" " types " ") ~ / deb / && (" " suites " ") ~ /[ \t]bookworm[ \t]/ && uris != "") {
        print "URIs: " uris; if (signed != "") print signed; exit
      }
    }' "$@"
}

# The same from a one-line source: "deb [signed-by=...] URI bookworm ...".
bookworm_line() {
  awk '
    $1 == "deb" {
      signed = ""; i = 2
      if ($2 ~ /^\[/) {
        for (; i <= NF; i++) {
          opt = $i; gsub(/[][]/, "", opt)
          if (opt ~ /^signed-by=/) { sub(/^signed-by=/, "", opt); signed = opt }
          if ($i ~ /\]$/) { i++; break }
        }
      }
      if ($(i + 1) == "bookworm") { print "URIs: " $i; if (signed != "") print "Signed-By: " signed; exit }
    }' "$@"
}

# The first file of the list that a reader ($1) finds a bookworm source in: the
# file's name, then what the reader printed.
first_source() {
  local reader=$1 f out
  shift
  for f in "$@"; do
    [ -f "$f" ] || continue
    out=$("$reader" "$f")
    if [ -n "$out" ]; then
      printf '%s\n%s\n' "$f" "$out"
      return
    fi
  done
}

backports=/etc/apt/sources.list.d/backports.sources
if ! has_backports; then
  found=$(first_source bookworm_stanza "${stanzas[@]}")
  [ -n "$found" ] || found=$(first_source bookworm_line "${lists[@]}")
  if [ -z "$found" ]; then
    echo "install-deps.sh: no APT source for Debian bookworm is configured (none of" \
      "/etc/apt/sources.list.d/*.sources, /etc/apt/sources.list or /etc/apt/sources.list.d/*.list names the suite bookworm)," \
      "so there is nothing to take bookworm-backports from; configure the machine's Debian source first." >&2
    exit 1
  fi
  if ! grep -q '^Signed-By:' <<<"$found"; then
    echo "install-deps.sh: the bookworm source in $(head -n 1 <<<"$found") names no keyring (Signed-By, or signed-by= in a" \
      "one-line source), so the bookworm-backports source would go unchecked; add the keyring to it first." >&2
    exit 1
  fi
  uris=$(grep '^URIs:' <<<"$found")
  signed=$(sed -n '/^Signed-By:/,$p' <<<"$found")
  printf 'Types: deb\n%s\nSuites: bookworm-backports\nComponents: main\n%s\n' "$uris" "$signed" |
    $SUDO tee "$backports" >/dev/null
fi

$SUDO apt-get update -q

$SUDO apt-get install -y -q --no-install-recommends \
  build-essential cmake ninja-build pkg-config git \
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev libqt6svg6 qt6-qpa-plugins qt6-l10n-tools qt6-translations-l10n \
  libgl-dev libxkbcommon-dev libxcb1-dev libfontconfig-dev \
  libboost-dev libssl-dev libicu-dev \
  libjpeg62-turbo-dev libzip-dev libpugixml-dev \
  libsodium-dev \
  libgtest-dev libgmock-dev googletest libbenchmark-dev ccache \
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
