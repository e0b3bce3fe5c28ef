#!/usr/bin/env bash
# The Debian packages that the Windows cross-build and its tests under Wine
# need (npm run build:win, npm run test:win). Run as root, or it uses sudo.
set -euo pipefail
packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix   # the posix flavour: std::mutex, std::thread
  binutils-mingw-w64-x86-64                               # dlltool, objdump
  ninja-build                                             # npm run build:win (cmake comes with install-deps.sh)
  xvfb                                                    # a display for Wine's windows
  colord-data                                             # ICC profiles for the colour management case
  # Debian trixie roots of their own: the one Wine 10 runs from
  # (scripts/lib/wine-root.js) and the one npm run build:libmpv-win builds
  # libmpv-2.dll in (scripts/lib/libmpv-win-root.js)
  mmdebstrap zstd debian-archive-keyring
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${packages[@]}"
