#!/usr/bin/env bash
# The Debian packages that the Windows cross-build and its tests under Wine
# need (npm run build:win, npm run test:win). Run as root, or it uses sudo.
set -euo pipefail
packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix   # the posix flavour: std::mutex, std::thread
  binutils-mingw-w64-x86-64                               # dlltool, objdump
  mmdebstrap zstd                                         # the trixie root Wine 10 runs from (scripts/wine-root.js)
  xvfb                                                    # a display for Wine's windows
  # npm run build:libmpv-win: libmpv-2.dll from Debian's source packages
  debian-archive-keyring xz-utils bzip2                   # the archive's signatures, its tarballs
  cmake ninja-build nasm pkg-config make patch            # the builds (meson itself comes from trixie)
  python3 python3-glad python3-jinja2                     # libplacebo's code generators
)
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${packages[@]}"
