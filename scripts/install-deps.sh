#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when all are present.
set -euo pipefail

packages=(
  # build
  cmake ninja-build ccache g++ clang libclang-rt-14-dev pkg-config lld
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev qt6-serialport-dev qt6-svg-dev libssl-dev
  # the password checker and cracklib's word list it judges chosen passwords against
  libpwquality-dev libpwquality1 cracklib-runtime
  # ICU's spoof checker, which tells a login that looks like another
  libicu-dev
  # tools the program calls or the tests check documents with
  openssl sqlite3 poppler-utils zbar-tools qpdf locales-all
  # the document fonts, asked for by name; without them the style hint picks another face
  fonts-inter fonts-dejavu-core
  desktop-file-utils shared-mime-info xdg-utils
  # the curriculum flags are emoji; without a colour emoji font they draw as boxes
  fonts-noto-color-emoji
  # the TeX engine the typeset documents compile with; cm-super-minimal gives vector fonts for the
  # few text symbols ($) that would otherwise be drawn as bitmaps by METAFONT on every compile
  texlive-latex-base cm-super-minimal
  # a virtual screen for looking at the windows by hand (xvfb-run), and typing into them there;
  # xwininfo lists the windows a running program shows on it
  xvfb xauth xdotool x11-utils
  # a real SMTP server on loopback for the e-mail tests
  python3-aiosmtpd
  # a real browser, headless, for the portal's web page
  chromium
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
