#!/usr/bin/env bash
# The Debian packages that building, the demo and the tests need.
# Run as root, or it uses sudo.
set -euo pipefail
packages=(
  cmake g++ make pkg-config binutils   # the add-on's build, readelf for its symbol table
  libmpv-dev libxcb1-dev               # libmpv and XCB
  libx11-dev                           # the reproductions in repro/xim-race (Xlib)
  xvfb                                 # a display for tests and the headless demo
  ffmpeg                               # ffprobe, and media files made on the spot
  openssl                              # the self-signed certificate of the HTTPS playback case
  valgrind                             # npm run test:valgrind
  mpv                                  # npm run bench: the JSON IPC comparison
  xdotool                              # real mouse and key input in the tests
  python3-gi gir1.2-gtk-3.0            # a GTK window as the tests' app host
  pulseaudio pulseaudio-utils          # a private sound server with a null sink, and parec to record it
)
# gcc's AddressSanitizer and UBSan runtimes (npm run test:asan) come with g++.
# Node.js 18 or newer; Debian's own only where the machine has none.
command -v node >/dev/null || packages+=(nodejs npm)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${packages[@]}"
