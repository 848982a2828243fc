#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Safe to run again: it asks apt only for what is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev zlib1g-dev libdeflate-dev libpng-dev libjpeg62-turbo-dev
  # libemf2svg and libwmf: enhanced and old-style metafiles read into SVG
  libemf2svg-dev libwmf-dev
  libcairo2-dev libfreetype-dev libharfbuzz-dev libfontconfig-dev
  libcurl4-openssl-dev libssl-dev openssl
  fonts-dejavu-core fonts-dejavu-extra
  # Liberation: metric-compatible stand-ins for the Windows fonts documents
  # name, which the drawing layer's font aliases map to
  fonts-liberation2
  libxml2-dev libxml2-utils rapidjson-dev librsvg2-bin
  clang libclang-rt-dev locales
  python-tinycss2-common
  # giflib and gifsicle: references the GIF codec's tests compare with
  libgif-dev gifsicle
  # Free Pascal: the Variant tests' oracle; Lua: the script benchmarks' peer
  fp-compiler fp-units-rtl lua5.4
  # libffi: the calls of external library routines that scripts declare;
  # Node.js: the oracle of the scripts' JavaScript translation
  libffi-dev nodejs
  # libzip: the zip archives scripts read and write (TZipFile)
  libzip-dev
  # SQLite: the dataset layer's built-in database driver (reports); its
  # shell makes and dumps the database files of the report command's tests
  libsqlite3-dev sqlite3
  # peer parsers and real inputs of the peer benchmark
  libgumbo-dev libsimdjson-dev liblitehtml-dev
  libjs-bootstrap5 python3-doc python3-botocore khronos-api shared-mime-info
  # WeasyPrint and poppler's tools: the paging benchmark's peer and the
  # paging oracle (page count and text of each page)
  weasyprint poppler-utils
  # libsecret: the mail password in the desktop keyring; gnome-keyring and
  # dbus-daemon: the real keyring of its tests
  libsecret-1-dev gnome-keyring dbus-daemon dbus-bin
  # aiosmtpd: the real SMTP server the mail tests send to; curl: the mail
  # benchmark's peer
  python3-aiosmtpd curl
  # real documentation pages (the Rust book, the Node.js API) that the
  # real-page tests lay out beside Chromium's recorded boxes
  rust-doc nodejs-doc
  # libxslt1-dev: its DocBook manual page of xsltproc, which the real-page
  # picture tests draw beside Chromium's screenshot
  libxslt1-dev
  # unrtf: the RTF benchmark's peer
  unrtf
  # zint and qrencode: encoders whose symbols the report barcodes and QR
  # codes are compared with (libqrencode: the QR benchmark's peer); zbar
  # and ZXing: scanners that read back what the report symbols draw
  zint qrencode libqrencode-dev zbar-tools zxing-cpp-tools
  # Roboto: the font librsvg's reference pictures of the W3C SVG tests draw
  # their text in, which the SVG reftests map the suite's font to
  fonts-roboto-unhinted
  # Noto Color Emoji: scripts/gen_emoji.py copies the editor's emoji
  # pictures out of it
  fonts-noto-color-emoji
  # GTK 3: the window host of the panel and the viewer; Xvfb, xauth,
  # xdotool, xclip and xwd: the window tests run on a virtual display and
  # drive it like a user
  libgtk-3-dev xvfb xauth xdotool xclip x11-apps
  # xcompmgr: a compositing manager, so the window tests also see what a
  # desktop with a compositor shows
  xcompmgr
  # libcups: printing to the print server's queues; cups: a local server
  # with a file-writing queue that the real printing test prints to
  libcups2-dev cups
  # hunspell and its American English dictionary: the spell checker the
  # qzedit tool installs into the editor
  libhunspell-dev hunspell-en-us
)

find_missing() {
  missing=()
  for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
find_missing
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update
  "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  # apt may remove a package of the list to make room for another (a
  # Node.js from outside Debian gives way to Debian's nodejs-doc): what went
  # is installed again, from Debian.
  find_missing
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing again: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
  fi
fi

# The format-settings tests read a German locale's separators and names.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$' && command -v localedef > /dev/null; then
  if [ "$(id -u)" -eq 0 ]; then
    localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
  else
    sudo localedef -i de_DE -f UTF-8 de_DE.UTF-8 || true
  fi
fi
