#!/usr/bin/env bash
# Cross-builds a Windows x64 libmpv-2.dll from Debian's source packages with
# mingw-w64 (posix threads), everything linked statically into the one DLL:
#
#   build/libmpv-win/libmpv-2.dll   the library
#   build/libmpv-win/versions.txt   each component's Debian version and flags,
#                                   patches, left-outs and source checksums
#   build/libmpv-win/licenses/      each component's debian/copyright and the
#                                   upstream licence texts
#
# It builds inside a Debian trixie root of its own (scripts/lib/libmpv-win-root.js:
# mingw-w64 12, meson, cmake and the rest, all trixie's), entered like the
# Wine root (scripts/enter-root.sh), so that it needs nothing from the machine
# but node, mmdebstrap and zstd, and root. Sources come only from Debian's
# archive, through a private apt folder (the root's own apt configuration is
# never read or changed). The result is cached outside the clone, keyed by
# this file's content and the root's package list, so a second run only
# copies it; downloads are cached by the pinned versions.
set -euo pipefail

# ---- Pinned versions: Debian source package, version, suite ----------------
# apt picks each by its version; the suite is where that version lives:
# bookworm's only where trixie's upstream tarball is not served (libass 0.17.3
# and SPIRV-Cross answer 404 on the archive mirror).
SOURCES=(
  "mpv            0.40.0-3+deb13u1               trixie"
  "ffmpeg         7:7.1.5-0+deb13u1              trixie"
  "libplacebo     7.349.0-3                      trixie"
  "harfbuzz       10.2.0-1+deb13u1               trixie"
  "freetype       2.13.3+dfsg-1+deb13u2          trixie"
  "fribidi        1.0.16-1                       trixie"
  "libass         1:0.17.1-1                     bookworm"
  "lua5.2         5.2.4-3                        trixie"
  "shaderc        2025.2-1                       trixie"
  "glslang        15.1.0+1.4.309.0-1             trixie"
  "spirv-tools    2025.1~rc1-1                   trixie"
  "spirv-headers  1.6.1+1.4.309.0-1              trixie"
  "spirv-cross    2021.01.15+1.3.239.0-1         bookworm"
  "vulkan-loader  1.4.309.0-1                    trixie"
  "dav1d          1.5.1-1                        trixie"
  "zlib           1:1.3.dfsg+really1.3.1-1+deb13u1 trixie"
  "lcms2          2.16-2+deb13u2                 trixie"
)
HOST=x86_64-w64-mingw32

root="$(cd "$(dirname "$0")/../.." && pwd)"
out="$root/build/libmpv-win"
cache_root="${LUMERACK_MPV_CACHE:-$HOME/.cache/lumerack-mpv}"
patches="$root/scripts/libmpv-win"   # <step>-*.patch, applied to that step's source
# The build root's key (its package list) is part of the result's key; inside
# the root it comes in the environment, as node is not there.
build_root_key="${LUMERACK_LIBMPV_BUILD_ROOT:-$(node "$root/scripts/lib/libmpv-win-root.js" --key)}"
script_key="$({ cat "$0" "$patches"/*.patch; echo "$build_root_key"; } | sha256sum | cut -c1-16)"
cache="$cache_root/libmpv-win-$script_key"
work="$cache_root/libmpv-win-work"
P="$work/prefix"            # the one static prefix every component installs into
jobs="$(nproc)"
started=$SECONDS

say() { echo "[libmpv-win] $*"; }

# ---- Checks on the finished DLL ---------------------------------------------
# Windows system DLLs (and the api-ms-win API sets) are all it may import:
# anything else (libstdc++, libwinpthread, zlib1 ...) would have to ship too.
SYSTEM_DLLS='^(advapi32|avrt|bcrypt|comctl32|comdlg32|crypt32|d3d11|d3d9|d3dcompiler_47|dwmapi|dwrite|dxgi|gdi32|imm32|kernel32|mfplat|msvcrt|ntdll|ole32|oleaut32|opengl32|powrprof|psapi|secur32|setupapi|shcore|shell32|shlwapi|user32|usp10|uxtheme|version|winmm|ws2_32|api-ms-win-[a-z0-9-]+)\.dll$'

dll_imports() { "$HOST-objdump" -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
dll_exports() {
  "$HOST-objdump" -p "$1" |
    awk '/^\[Ordinal\/Name Pointer\] Table/ {t=1; next} t && /^[ \t]*\[/ {print $NF; next} t && NF==0 {t=0}'
}

check_dll() {
  local dll="$1" bad
  bad="$(dll_imports "$dll" | tr 'A-Z' 'a-z' | grep -Ev "$SYSTEM_DLLS" || true)"
  if [ -n "$bad" ]; then
    say "FAIL: $dll imports non-system DLLs:" $bad
    return 1
  fi
  bad="$(dll_exports "$dll" | grep -v '^mpv_' || true)"
  if [ -n "$bad" ]; then
    say "FAIL: $dll exports $(echo "$bad" | wc -l) symbols besides mpv_*, e.g.:" $(echo "$bad" | head -5)
    return 1
  fi
  local n; n="$(dll_exports "$dll" | wc -l)"
  [ "$n" -gt 0 ] || { say "FAIL: $dll exports nothing"; return 1; }
  say "$(basename "$dll"): $(du -h "$dll" | cut -f1), $n mpv_* exports, imports: $(dll_imports "$dll" | sort -f | tr '\n' ' ')"
}

# The DLL is copied to other machines: it must not tell where it was built.
check_no_build_paths() {
  local found
  found="$("$HOST-strings" -a "$1" | grep -F -e "$cache_root" -e "$root" | head -5 | cut -c1-160 || true)"
  [ -z "$found" ] || { say "FAIL: $1 holds paths of the build machine, e.g.:" $found; return 1; }
}

# The DLL was checked when it was built; again here where the machine has
# mingw-w64's objdump (scripts/install-win-deps.sh installs it).
restore_from_cache() {
  [ -f "$cache/libmpv-2.dll" ] && [ -f "$cache/versions.txt" ] && [ -d "$cache/licenses" ] || return 1
  rm -rf "$out" && mkdir -p "$out"
  cp -r "$cache/libmpv-2.dll" "$cache/versions.txt" "$cache/licenses" "$out/"
  touch "$cache"
  if command -v "$HOST-objdump" >/dev/null; then check_dll "$out/libmpv-2.dll"; fi
  say "restored from $cache in $((SECONDS - started)) s"
}

# ---- Sources and tools, from Debian's archive --------------------------------
apt_dir="$cache_root/libmpv-win-apt"
apt_opts=(
  -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$apt_dir/sources"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache"
  -o APT::Sandbox::User=root
)

write_apt_sources() {
  mkdir -p "$apt_dir/sources" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial"
  cat >"$apt_dir/sources/debian.sources" <<'EOF'
Types: deb deb-src
URIs: http://deb.debian.org/debian
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
}

# Debian version -> upstream version (no epoch, no Debian revision).
upstream_version() { local v="${1#*:}"; echo "${v%-*}"; }

orig_tarball() {  # package version -> path of the downloaded upstream tarball
  local f
  for f in "$downloads/src/$1_$(upstream_version "$2").orig.tar."*; do
    case "$f" in *.asc) ;; *) [ -f "$f" ] && { echo "$f"; return 0; } ;; esac
  done
  return 1
}

# One apt-get for all sources: it fetches them side by side. Some of a
# package's files (its .dsc or Debian tarball) answer 404 on the mirror and
# apt then fails; the upstream tarball is all the build uses, so that is
# what is checked.
fetch_sources() {
  [ -f "$downloads/.complete" ] && { touch "$downloads"; return 0; }
  write_apt_sources
  apt-get "${apt_opts[@]}" update >"$apt_dir/update.log" 2>&1 ||
    { cat "$apt_dir/update.log"; return 1; }
  local line name version suite wanted=() missing=""
  for line in "${SOURCES[@]}"; do
    read -r name version suite <<<"$line"
    wanted+=("$name=$version")
  done
  mkdir -p "$downloads/src"
  (cd "$downloads/src" && apt-get "${apt_opts[@]}" source --download-only "${wanted[@]}") \
    >"$downloads/src.log" 2>&1 || true
  for line in "${SOURCES[@]}"; do
    read -r name version suite <<<"$line"
    orig_tarball "$name" "$version" >/dev/null || missing+=" $name=$version"
  done
  if [ -n "$missing" ]; then
    grep -E '^(E|Err):' "$downloads/src.log" || true
    say "no upstream tarball from Debian's archive for:$missing"
    return 1
  fi
  touch "$downloads/.complete"
}

version_of() {  # package -> pinned Debian version
  local line name version suite
  for line in "${SOURCES[@]}"; do
    read -r name version suite <<<"$line"
    [ "$name" = "$1" ] && { echo "$version"; return; }
  done
  return 1
}

suite_of() {
  local line name version suite
  for line in "${SOURCES[@]}"; do
    read -r name version suite <<<"$line"
    [ "$name" = "$1" ] && { echo "$suite"; return; }
  done
}

unpack() {  # package dir -> the upstream tree, fresh
  rm -rf "$2" && mkdir -p "$2"
  tar xf "$(orig_tarball "$1" "$(version_of "$1")")" -C "$2" --strip-components=1
}

apply_patches() {  # step dir
  local patch
  for patch in "$patches/$1"-*.patch; do
    [ -f "$patch" ] && patch -d "$2" -p1 --forward <"$patch"
  done
  return 0
}

# Patches of the package's Debian tarball (debian/patches/NAME), for the
# fixes Debian carries that the upstream tarball lacks.
apply_debian_patches() {  # package dir patch-name...
  local package="$1" dir="$2" name
  shift 2
  for name in "$@"; do
    tar xf "$(debian_tarball "$package" "$(version_of "$package")")" -O "debian/patches/$name" |
      patch -d "$dir" -p1 --forward
  done
}

# ---- The build root --------------------------------------------------------------
# What the machine needs (scripts/install-win-deps.sh installs it); said up
# front rather than as a failure half way through.
check_host_tools() {
  local tool missing=""
  for tool in mmdebstrap zstd unshare chroot flock; do
    command -v "$tool" >/dev/null || missing+=" $tool"
  done
  [ -z "$missing" ] || { say "missing:$missing (bash scripts/install-win-deps.sh)"; return 1; }
  [ "$(id -u)" -eq 0 ] || { say "the build root needs root: mmdebstrap, mount and chroot (run as root, e.g. with sudo -E)"; return 1; }
}

# Runs this script again inside the build root (made or unpacked first), in a
# mount namespace of its own holding the checkout and the cache, with only
# the environment the build needs: nothing from the machine's PATH or Python.
build_in_root() {
  local build_root
  build_root="$(node "$root/scripts/lib/libmpv-win-root.js")"
  unshare --mount --propagation private -- \
    sh "$root/scripts/enter-root.sh" "$build_root" "$root" "$cache_root" -- \
    /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    LUMERACK_MPV_CACHE="$cache_root" LUMERACK_LIBMPV_BUILD_ROOT="$build_root_key" \
    bash "$root/scripts/libmpv-win/build.sh" --in-root
}

# ---- Toolchain (inside the root) ----------------------------------------------------
tools="$work/tools"
setup_tools() {
  rm -rf "$tools" && mkdir -p "$tools/bin"
  # Every component's compiler is called by name: these wrappers, first in
  # PATH, write the work folder as "." into __FILE__ and any debug record,
  # so the DLL holds no path of the machine that built it.
  local cc
  for cc in gcc-posix g++-posix; do
    cat >"$tools/bin/$HOST-$cc" <<EOF
#!/bin/sh
exec /usr/bin/$HOST-$cc -ffile-prefix-map=$work=. "\$@"
EOF
    chmod +x "$tools/bin/$HOST-$cc"
  done
  cat >"$tools/cross.meson" <<EOF
[binaries]
c = '$HOST-gcc-posix'
cpp = '$HOST-g++-posix'
ar = '$HOST-ar'
strip = '$HOST-strip'
windres = '$HOST-windres'
dlltool = '$HOST-dlltool'
pkg-config = 'pkg-config'
nasm = 'nasm'

[built-in options]
c_args = ['-I$P/include']
cpp_args = ['-I$P/include']
c_link_args = ['-L$P/lib']
cpp_link_args = ['-L$P/lib']

[properties]
pkg_config_libdir = '$P/lib/pkgconfig'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
EOF

  cat >"$tools/cross.cmake" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $HOST-gcc-posix)
set(CMAKE_CXX_COMPILER $HOST-g++-posix)
set(CMAKE_RC_COMPILER $HOST-windres)
set(CMAKE_AR /usr/bin/$HOST-ar)
set(CMAKE_RANLIB /usr/bin/$HOST-ranlib)
set(CMAKE_FIND_ROOT_PATH $P /usr/$HOST)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
EOF
}

cross_env() {
  export PKG_CONFIG_LIBDIR="$P/lib/pkgconfig" PKG_CONFIG_PATH="" PATH="$tools/bin:$PATH"
}

# The libraries are built -O2 (-O3 costs compile time and buys nothing a
# test run would see), harfbuzz -Os, shaderc and SPIRV-Cross -O1 (shader
# translation, once per shader): CI may have two cores.
# (--buildtype release would set -O3 over any -Doptimization.)
meson_release=(-Ddebug=false -Db_ndebug=true)
meson_build() {  # source-dir build-dir meson-options...
  local src="$1" bld="$2"; shift 2
  meson setup "$bld" "$src" --cross-file "$tools/cross.meson" --prefix "$P" --libdir lib \
    "${meson_release[@]}" -Doptimization="${MESON_OPTIMIZATION:-2}" --default-library static \
    --wrap-mode nodownload "$@"
  ninja -C "$bld" -j"$jobs"
  meson install -C "$bld" --no-rebuild
}

cmake_build() {  # source-dir build-dir cmake-options...
  local src="$1" bld="$2" opt="${CMAKE_OPTIMIZATION:--O2}"; shift 2
  cmake -S "$src" -B "$bld" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$tools/cross.cmake" \
    -DCMAKE_BUILD_TYPE=Release "-DCMAKE_C_FLAGS_RELEASE=$opt -DNDEBUG" "-DCMAKE_CXX_FLAGS_RELEASE=$opt -DNDEBUG" \
    -DCMAKE_INSTALL_PREFIX="$P" -DBUILD_SHARED_LIBS=OFF "$@"
}

# ---- Components, in build order ------------------------------------------------
# Each flags array is written to versions.txt as it stands.

# Vulkan's headers: libplacebo includes vulkan.h even with Vulkan off, and
# mingw-w64 has none.
headers_flags=(vulkan-loader:vulkan-headers/include)
build_headers() {
  unpack vulkan-loader "$1/vulkan-loader"
  mkdir -p "$P/include"
  cp -r "$1/vulkan-loader/vulkan-headers/include/." "$P/include/"
}

fribidi_flags=(-Ddocs=false -Dbin=false -Dtests=false)
build_fribidi() {
  unpack fribidi "$1/src"
  meson_build "$1/src" "$1/build" "${fribidi_flags[@]}"
}

freetype_flags=(-Dbrotli=disabled -Dbzip2=disabled -Dharfbuzz=disabled -Dpng=disabled
  -Dzlib=disabled -Dtests=disabled)
build_freetype() {
  unpack freetype "$1/src"
  # Fonts come from users' files (a subtitle track's attachments): Debian's
  # security fixes go in.
  apply_debian_patches freetype "$1/src" CVE-2026-23865.patch CVE-2026-95512.patch
  # Its meson build marks the library DLL_EXPORT on Windows even when static,
  # which would make libmpv-2.dll re-export all of FreeType.
  sed -i "/-DDLL_EXPORT=1/d" "$1/src/meson.build"
  ! grep -q DLL_EXPORT "$1/src/meson.build"
  meson_build "$1/src" "$1/build" "${freetype_flags[@]}"
}

harfbuzz_flags=(-Dfreetype=enabled -Dglib=disabled -Dgobject=disabled -Dcairo=disabled
  -Dchafa=disabled -Dicu=disabled -Dgraphite2=disabled -Dgdi=disabled -Ddirectwrite=disabled
  -Dtests=disabled -Dintrospection=disabled -Ddocs=disabled -Dutilities=disabled
  -Dbenchmark=disabled)
build_harfbuzz() {
  unpack harfbuzz "$1/src"
  apply_debian_patches harfbuzz "$1/src" 0001-cmap-malloc-fail-test-5710.patch
  # libass needs the shaper only: the font subsetter (libharfbuzz-subset) is
  # as much to compile again, so it is neither built nor installed. The
  # library is compiled from harfbuzz.cc, upstream's one-file form of the
  # same sources: 45 CPU seconds instead of 320 for the files one by one.
  sed -i -e "s/^libharfbuzz = library('harfbuzz', hb_sources,/libharfbuzz = library('harfbuzz', 'harfbuzz.cc',/" \
    -e "/^libharfbuzz_subset = library(/,/^)/ s/install: true,/install: false, build_by_default: false,/" \
    -e "/^custom_target('harfbuzz-subset.cc',/,/^)/ s/build_by_default: true,/build_by_default: false,/" \
    -e "/^pkgmod.generate(libharfbuzz_subset,/,/^)/d" "$1/src/src/meson.build"
  grep -q "library('harfbuzz', 'harfbuzz.cc'," "$1/src/src/meson.build"
  ! grep -q "pkgmod.generate(libharfbuzz_subset" "$1/src/src/meson.build"
  MESON_OPTIMIZATION=s meson_build "$1/src" "$1/build" "${harfbuzz_flags[@]}"
}

libass_flags=(--host=$HOST --enable-static --disable-shared --disable-fontconfig
  --enable-directwrite --disable-require-system-font-provider --disable-test --disable-profile)
build_libass() {
  unpack libass "$1/src"
  apply_patches libass "$1/src"
  (cd "$1/src" && CC=$HOST-gcc-posix CFLAGS=-O2 ./configure --prefix="$P" "${libass_flags[@]}" &&
    make -j"$jobs" && make install)
}

# mpv's scripts (osc, console, stats) need Lua. Its makefile builds a static
# liblua.a as it is; Debian's lua5.2.pc name is what mpv looks for.
lua_flags=(liblua.a)
build_lua() {
  unpack lua5.2 "$1/src"
  make -C "$1/src/src" -j"$jobs" CC=$HOST-gcc-posix AR="$HOST-ar rcu" RANLIB=$HOST-ranlib "${lua_flags[@]}"
  mkdir -p "$P/include" "$P/lib/pkgconfig"
  cp "$1"/src/src/{lua.h,luaconf.h,lualib.h,lauxlib.h,lua.hpp} "$P/include/"
  cp "$1/src/src/liblua.a" "$P/lib/liblua5.2.a"
  cat >"$P/lib/pkgconfig/lua5.2.pc" <<EOF
prefix=$P
Name: Lua
Description: Lua 5.2
Version: 5.2.4
Libs: -L\${prefix}/lib -llua5.2
Cflags: -I\${prefix}/include
EOF
}

# zlib: FFmpeg's PNG decoder, Matroska's zlib compression and HTTP's gzip.
# Its files compiled into one static libz.a, as its own makefiles would.
zlib_flags=(-O2)
build_zlib() {
  unpack zlib "$1/src"
  apply_debian_patches zlib "$1/src" Check-for-negative-lengths-in-crc32_combine-function.patch \
    Fix-buffer-overflow-bug-in-non-blocking-gzwrite.patch
  local f objs=()
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
    inflate inftrees trees uncompr zutil; do
    $HOST-gcc-posix "${zlib_flags[@]}" -c "$1/src/$f.c" -o "$1/$f.o"
    objs+=("$1/$f.o")
  done
  mkdir -p "$P/include" "$P/lib/pkgconfig"
  $HOST-ar rcs "$P/lib/libz.a" "${objs[@]}"
  cp "$1/src/zlib.h" "$1/src/zconf.h" "$P/include/"
  cat >"$P/lib/pkgconfig/zlib.pc" <<EOF
prefix=$P
Name: zlib
Description: zlib compression library (static)
Version: $(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' "$1/src/zlib.h")
Libs: -L\${prefix}/lib -lz
Cflags: -I\${prefix}/include
EOF
}

# LittleCMS: libplacebo's colour management (icc-profile, icc-profile-auto),
# with Debian's security fixes to 2.16. Its plugins (fastfloat, threaded) are
# GPL 3 and stay off; no JPEG or TIFF (the utilities' only use of them).
lcms2_flags=(-Djpeg=disabled -Dtiff=disabled -Dutils=false -Dsamples=false -Dfastfloat=false
  -Dthreaded=false)
build_lcms2() {
  unpack lcms2 "$1/src"
  apply_debian_patches lcms2 "$1/src" CVE-2026-41254.patch CVE-2026-42798.patch
  meson_build "$1/src" "$1/build" "${lcms2_flags[@]}"
}

# AV1 in software (FFmpeg's own av1 decoder needs a hardware decoder).
dav1d_flags=(-Denable_tools=false -Denable_examples=false -Denable_tests=false -Denable_docs=false
  -Dlogging=false)
build_dav1d() {
  unpack dav1d "$1/src"
  meson_build "$1/src" "$1/build" "${dav1d_flags[@]}"
}

# FFmpeg in its default LGPL configuration (no --enable-gpl, no
# --enable-nonfree): every decoder, demuxer, parser, bitstream filter,
# filter and protocol it builds by default, plus zlib, dav1d, D3D11VA and
# TLS through Windows' own schannel. Left out, as a player never uses them:
# the encoders but those mpv calls itself (mjpeg and png for screenshots,
# ac3 for its AC-3 encoding filter), the muxers but spdif (mpv's S/PDIF
# pass-through), the capture and output devices but lavfi (av://lavfi:),
# the programs and the docs. --disable-autodetect keeps the build from
# picking up whatever the toolchain's headers offer: what is wanted is named.
ffmpeg_flags=(--enable-cross-compile --target-os=mingw32 --arch=x86_64 --cross-prefix=$HOST-
  --cc=$HOST-gcc-posix --cxx=$HOST-g++-posix --pkg-config=pkg-config --pkg-config-flags=--static
  --enable-static --disable-shared --disable-programs --disable-doc --disable-debug --optflags=-O2
  --disable-autodetect --enable-w32threads --enable-d3d11va --enable-schannel --enable-zlib
  --enable-libdav1d --disable-encoders --enable-encoder=mjpeg,png,ac3
  --disable-muxers --enable-muxer=spdif --disable-indevs --disable-outdevs --enable-indev=lavfi)
build_ffmpeg() {
  unpack ffmpeg "$1/src"
  apply_patches ffmpeg "$1/src"
  mkdir -p "$1/build"
  (cd "$1/build" && "$1/src/configure" --prefix="$P" --extra-cflags="-I$P/include" \
    --extra-ldflags="-L$P/lib" "${ffmpeg_flags[@]}" | tee configure.out)
  ffmpeg_check_configuration "$1/build"
  # avcodec_configuration() returns configure's command line: the work
  # folder in it is written as ".", like every other path in the DLL.
  sed -i "s|$work|.|g" "$1/build/config.h"
  ! grep -qF "$work" "$1/build/config.h"
  (cd "$1/build" && make -j"$jobs" && make install)
}

# What the DLL is sold as, checked where FFmpeg decides it: an LGPL
# licence (3 if a component forces it), and the spdif muxer, without which
# mpv's audio-spdif stalls AC-3 and DTS tracks instead of passing them on.
ffmpeg_check_configuration() {  # build-dir
  local licence
  licence="$(sed -n 's/^License: //p' "$1/configure.out")"
  case "$licence" in
    "LGPL version 2.1 or later" | "LGPL version 3 or later") ;;
    *) say "FAIL: FFmpeg is configured with licence '$licence', not LGPL"; return 1 ;;
  esac
  grep -q '^#define CONFIG_SPDIF_MUXER 1$' "$1/config_components.h" ||
    { say "FAIL: FFmpeg is configured without the spdif muxer"; return 1; }
}

# libplacebo's D3D11 renderer translates SPIR-V to HLSL with SPIRV-Cross.
spirv_cross_flags=(-DSPIRV_CROSS_SHARED=OFF -DSPIRV_CROSS_STATIC=ON -DSPIRV_CROSS_CLI=OFF
  -DSPIRV_CROSS_ENABLE_TESTS=OFF -DSPIRV_CROSS_ENABLE_MSL=OFF -DSPIRV_CROSS_ENABLE_CPP=OFF
  -DSPIRV_CROSS_ENABLE_REFLECT=OFF -DSPIRV_CROSS_ENABLE_UTIL=OFF)
build_spirv_cross() {
  unpack spirv-cross "$1/src"
  CMAKE_OPTIMIZATION=-O1 cmake_build "$1/src" "$1/build" "${spirv_cross_flags[@]}"
  ninja -C "$1/build" -j"$jobs" install
  # A static build installs no .pc; libplacebo and mpv ask for the shared
  # library's name, and its version is the C API's.
  local api; api="$(sed -n 's/^#define SPVC_C_API_VERSION_\(MAJOR\|MINOR\|PATCH\) \([0-9]*\)/\2/p' \
    "$P/include/spirv_cross/spirv_cross_c.h" | paste -sd.)"
  mkdir -p "$P/lib/pkgconfig"
  cat >"$P/lib/pkgconfig/spirv-cross-c-shared.pc" <<EOF2
prefix=$P
Name: spirv-cross-c-shared
Description: SPIRV-Cross C API (static)
Version: $api
Libs: -L\${prefix}/lib -lspirv-cross-c -lspirv-cross-hlsl -lspirv-cross-glsl -lspirv-cross-core -lstdc++
Cflags: -I\${prefix}/include/spirv_cross
EOF2
}

# GLSL to SPIR-V: shaderc with glslang, SPIRV-Tools and SPIRV-Headers in its
# tree, as its own build expects. Only the one combined static library is
# built: no glslc, tests, examples or SPIRV-Tools programs, and (the patch)
# no SPIRV-Tools optimizer: it was 600 of shaderc's 950 CPU seconds. The
# SPIR-V goes to SPIRV-Cross as glslang wrote it; the HLSL compiler that
# takes SPIRV-Cross's output optimizes anyway.
shaderc_flags=(-DSHADERC_SKIP_TESTS=ON -DSHADERC_SKIP_EXAMPLES=ON -DSHADERC_SKIP_COPYRIGHT_CHECK=ON
  -DSHADERC_ENABLE_WERROR_COMPILE=OFF -DSPIRV_SKIP_EXECUTABLES=ON -DSPIRV_SKIP_TESTS=ON
  -DSPIRV_WERROR=OFF -DENABLE_GLSLANG_BINARIES=OFF -DGLSLANG_TESTS=OFF -DENABLE_CTEST=OFF
  -DBUILD_TESTING=OFF -DENABLE_SPVREMAPPER=OFF -DENABLE_OPT=OFF)
build_shaderc() {
  unpack shaderc "$1/src"
  unpack glslang "$1/src/third_party/glslang"
  unpack spirv-tools "$1/src/third_party/spirv-tools"
  unpack spirv-headers "$1/src/third_party/spirv-headers"
  apply_patches shaderc "$1/src"
  CMAKE_OPTIMIZATION=-O1 cmake_build "$1/src" "$1/build" "${shaderc_flags[@]}"
  ninja -C "$1/build" -j"$jobs" shaderc_combined
  mkdir -p "$P/include" "$P/lib/pkgconfig"
  cp -r "$1/src/libshaderc/include/shaderc" "$P/include/"
  cp "$1/build/libshaderc/libshaderc_combined.a" "$P/lib/"
  cat >"$P/lib/pkgconfig/shaderc.pc" <<EOF
prefix=$P
Name: shaderc
Description: GLSL to SPIR-V compiler (static, combined)
Version: $(upstream_version "$(version_of shaderc)")
Libs: -L\${prefix}/lib -lshaderc_combined -lstdc++
Cflags: -I\${prefix}/include
EOF
}

libplacebo_flags=(-Dvulkan=disabled -Dopengl=enabled -Dd3d11=enabled -Dshaderc=enabled
  -Dglslang=disabled -Dlcms=enabled -Ddovi=enabled -Dlibdovi=disabled -Ddemos=false
  -Dtests=false -Dbench=false -Dfuzz=false -Dunwind=disabled -Dxxhash=disabled)
build_libplacebo() {
  unpack libplacebo "$1/src"
  apply_patches libplacebo "$1/src"
  # It compiles with PL_EXPORT (dllexport) even as a static library, which
  # would make libmpv-2.dll export all of pl_*; PL_STATIC is the static form.
  sed -i "s/c_args: \['-DPL_EXPORT'\]/c_args: ['-DPL_STATIC']/" "$1/src/src/meson.build"
  grep -q "'-DPL_STATIC'\]," "$1/src/src/meson.build"
  meson_build "$1/src" "$1/build" "${libplacebo_flags[@]}"
}

# libplacebo 7 holds C++ its .pc does not name, and everything links statically (prefer_static,
# else libatomic-1.dll) so the DLL needs nothing beside it.
mpv_link_args="-L$P/lib -static -static-libgcc -static-libstdc++ -lstdc++"
mpv_flags=(-Ddefault_library=shared -Dprefer_static=true -Dauto_features=disabled
  -Dlibmpv=true -Dcplayer=false -Dtests=false -Dfuzzers=false -Dbuild-date=false -Dgpl=false
  -Dlua=lua5.2 -Dlibavdevice=enabled -Dwin32-threads=enabled -Dwasapi=enabled
  -Dgl=enabled -Dgl-win32=enabled -Dd3d11=enabled -Dshaderc=enabled -Dspirv-cross=enabled
  -Dd3d-hwaccel=enabled -Dvector=enabled -Dmanpage-build=disabled -Dhtml-build=disabled
  -Dpdf-build=disabled
  "-Dc_args=-I$P/include"
  "-Dcpp_args=-I$P/include"
  "-Dc_link_args=$mpv_link_args" "-Dcpp_link_args=$mpv_link_args")
build_mpv() {
  unpack mpv "$1/src"
  apply_patches mpv "$1/src"
  meson setup "$1/build" "$1/src" --cross-file "$tools/cross.meson" --prefix "$P" --libdir lib \
    "${meson_release[@]}" -Doptimization=2 --wrap-mode nodownload "${mpv_flags[@]}"
  # mpv-configuration returns meson's options: the work folder in them is
  # written as ".", like every other path in the DLL.
  sed -i "s|$work|.|g" "$1/build/config.h"
  ! grep -qF "$work" "$1/build/config.h"
  ninja -C "$1/build" -j"$jobs"
  cp "$1/build/libmpv-2.dll" "$work/libmpv-2.dll"
  "$HOST-strip" --strip-all "$work/libmpv-2.dll"
}

# Started in this order as soon as what they build on is done, a few at a
# time: the configure scripts and the slowest links run on one core each.
STEPS=(headers shaderc zlib dav1d ffmpeg spirv_cross fribidi freetype harfbuzz libass lua lcms2 libplacebo mpv)
max_parallel=3
step_package() {  # step -> the Debian source package(s) it builds
  case "$1" in
    headers) echo vulkan-loader ;;
    lua) echo lua5.2 ;;
    spirv_cross) echo spirv-cross ;;
    shaderc) echo "shaderc glslang spirv-tools spirv-headers" ;;
    *) echo "$1" ;;
  esac
}

step_deps() {  # step -> the steps whose output it builds on
  case "$1" in
    harfbuzz) echo freetype ;;
    libass) echo fribidi freetype harfbuzz ;;
    ffmpeg) echo zlib dav1d ;;
    libplacebo) echo headers spirv_cross shaderc lcms2 ;;
    mpv) echo headers fribidi freetype harfbuzz libass lua zlib dav1d ffmpeg spirv_cross shaderc lcms2 libplacebo ;;
  esac
}

# A step runs again when its build function, flags or versions changed, or a
# step it builds on ran again: its stamp holds a hash of all that. A build
# that stopped half way resumes where it stopped.
declare -A step_hashes
step_hash() {  # toolchain-hash step
  local dep
  { echo "$1"; declare -f "build_$2"; declare -p "$2_flags"; cat "$patches/$2"-*.patch 2>/dev/null || true
    for pkg in $(step_package "$2"); do version_of "$pkg"; done
    for dep in $(step_deps "$2"); do echo "${step_hashes[$dep]}"; done; } | sha256sum | cut -c1-32
}

start_step() {
  rm -rf "$work/$1"
  say "$1 $(for p in $(step_package "$1"); do printf '%s ' "$p $(version_of "$p")"; done)..."
  (cross_env; PS4='+ [${SECONDS}s] '; set -x; "build_$1" "$work/$1"; set +x; times >"$work/logs/$1.times") \
    >"$work/logs/$1.log" 2>&1 &
}

cpu_seconds() {  # step -> CPU seconds its build took (user + system, its children's)
  sed -n 2p "$work/logs/$1.times" 2>/dev/null |
    awk '{ t = 0; for (i = 1; i <= 2; i++) { split($i, a, /[ms]/); t += a[1] * 60 + a[2] } printf "%d", t }'
}

# Every step installs into the prefix, but mpv's own product is the DLL in
# the work folder: without it the mpv step is not done, whatever its stamp.
step_output_kept() { [ "$1" != mpv ] || [ -f "$work/libmpv-2.dll" ]; }

run_steps() {
  local toolchain step dep ready pid rc running=0 failed=""
  local -A state pid_step started_at
  toolchain="$({ echo "$LUMERACK_LIBMPV_BUILD_ROOT"; declare -p meson_release; declare -f setup_tools cross_env meson_build cmake_build unpack apply_patches; cat "$tools/cross.meson" "$tools/cross.cmake"; } | sha256sum | cut -c1-32)"
  mkdir -p "$P/.stamps" "$work/logs"
  for step in "${STEPS[@]}"; do
    step_hashes[$step]="$(step_hash "$toolchain" "$step")"
    if [ "$(cat "$P/.stamps/$step" 2>/dev/null)" = "${step_hashes[$step]}" ] && step_output_kept "$step"; then
      state[$step]=done
      say "$step: up to date"
    else
      state[$step]=pending
    fi
  done
  while :; do
    for step in "${STEPS[@]}"; do
      [ -z "$failed" ] && [ "${state[$step]}" = pending ] && [ "$running" -lt "$max_parallel" ] || continue
      ready=1
      for dep in $(step_deps "$step"); do [ "${state[$dep]}" = done ] || ready=0; done
      [ "$ready" = 1 ] || continue
      start_step "$step"
      pid_step[$!]="$step"; started_at[$step]=$SECONDS; state[$step]=running; running=$((running + 1))
    done
    [ "$running" -gt 0 ] || break
    rc=0
    wait -n -p pid || rc=$?
    step="${pid_step[$pid]}"; running=$((running - 1))
    if [ "$rc" -eq 0 ]; then
      rm -rf "$work/$step"
      echo "${step_hashes[$step]}" >"$P/.stamps/$step"
      state[$step]=done
      say "$step done in $((SECONDS - started_at[$step])) s (CPU $(cpu_seconds "$step") s)"
    else
      state[$step]=failed; failed+=" $step"
      tail -n 60 "$work/logs/$step.log"
      say "FAIL: $step (log: $work/logs/$step.log)"
    fi
  done
  [ -z "$failed" ] || { say "FAIL:$failed"; return 1; }
}

step_notes() {  # step -> what its build changes in the upstream source, for versions.txt
  case "$1" in
    freetype) echo "Debian's debian/patches/CVE-2026-23865.patch and CVE-2026-95512.patch applied; -DDLL_EXPORT=1 dropped from meson.build (static: no re-exports)" ;;
    harfbuzz) echo "Debian's debian/patches/0001-cmap-malloc-fail-test-5710.patch applied (a security fix); libharfbuzz-subset not built; the library compiled from harfbuzz.cc (one file); -Os" ;;
    shaderc) echo "-O1" ;;
    spirv_cross) echo "-O1" ;;
    libass) ;;
    libplacebo) echo "compiled with -DPL_STATIC instead of -DPL_EXPORT (no pl_* exports)" ;;
    zlib) echo "Debian's debian/patches/Check-for-negative-lengths-in-crc32_combine-function.patch and Fix-buffer-overflow-bug-in-non-blocking-gzwrite.patch applied; its library's files compiled into libz.a (no minizip, no programs)" ;;
    lcms2) echo "Debian's debian/patches/CVE-2026-41254.patch and CVE-2026-42798.patch applied" ;;
    ffmpeg) echo "config.h: the work folder in FFMPEG_CONFIGURATION written as \".\"" ;;
    mpv) echo "libmpv-2.dll stripped; config.h: the work folder in CONFIGURATION written as \".\"" ;;
  esac
}

step_patch_notes() {  # step -> each of its patches with the purpose its first line states
  local patch
  for patch in "$patches/$1"-*.patch; do
    [ -f "$patch" ] && echo "  patch: $(basename "$patch"): $(sed -n -e '/^$/q' -e '/^--- /q' -e p "$patch" | tr "\n" " " | sed "s/ *$//")"
  done
  return 0
}

# FFmpeg's default configuration less what a player inside an app never
# uses; each group with its reason, for versions.txt.
ffmpeg_left_out() {
  cat <<'EOF'
  left out of FFmpeg's default LGPL configuration, with the reason:
    encoders but mjpeg, png, ac3: a player does not encode; mpv's screenshots use mjpeg and png, its AC-3 encoding filter ac3
    muxers but spdif: a player does not write files; spdif is how mpv passes AC-3/DTS/TrueHD through (audio-spdif)
    capture and output devices but lavfi: they are cameras, screens and sound cards, which the player does not open; lavfi is av://lavfi:
    programs (ffmpeg, ffprobe, ffplay), docs: not part of the library
    whatever configure would detect by itself (--disable-autodetect): only what is named is used (zlib, libdav1d, schannel,
      d3d11va, w32threads); the toolchain's dxva2, d3d12va, mediafoundation and the like stay out: mpv here decodes in hardware through D3D11VA
EOF
}

write_versions() {
  local step pkg
  {
    echo "libmpv-2.dll for Windows x64, cross-built with $("$HOST-gcc-posix" --version | head -1)"
    echo "in a Debian trixie root (scripts/lib/libmpv-win-root.js, key $LUMERACK_LIBMPV_BUILD_ROOT):" \
      "mingw-w64 $(dpkg-query -W -f '${Version}' mingw-w64-x86-64-dev), meson $(meson --version)," \
      "cmake $(cmake --version | sed -n '1s/.* //p'), ninja $(ninja --version), nasm $(nasm -v | cut -d' ' -f3)"
    echo "everything -O2 unless said below; the source edits that remain are listed as source:"
    echo
    for step in "${STEPS[@]}"; do
      for pkg in $(step_package "$step"); do
        echo "$pkg $(version_of "$pkg") ($(suite_of "$pkg"))"
      done
      eval "local -a flags=(\"\${${step}_flags[@]}\")"
      echo "  flags: ${flags[*]}"
      [ -z "$(step_notes "$step")" ] || echo "  source: $(step_notes "$step")"
      step_patch_notes "$step"
      [ "$step" != ffmpeg ] || ffmpeg_left_out
    done
    echo
    echo "corresponding source: Debian's source packages (deb.debian.org, suite as above);"
    echo "the build script and its patches are scripts/libmpv-win/ of lumerack-mpv:"
    echo "  bash scripts/libmpv-win/build.sh   (npm run build:libmpv-win) rebuilds this DLL"
    local line name version suite
    for line in "${SOURCES[@]}"; do
      read -r name version suite <<<"$line"
      echo "  $name $version sha256 $(sha256sum "$(orig_tarball "$name" "$version")" | cut -d' ' -f1) $(basename "$(orig_tarball "$name" "$version")")"
    done
  } >"$1"
}

# ---- Licences ------------------------------------------------------------------
# What a package that ships the DLL must carry: each source package's
# debian/copyright, and the upstream licence texts the compiled code's
# licences ask for. LGPL 3 (the DLL as a whole: Apache-2.0 code is linked
# in) makes one convey the GPL 3 beside it; FreeType's FTL wants its credit.
license_files() {  # package -> upstream files to carry (paths in its tree)
  case "$1" in
    mpv) echo Copyright LICENSE.LGPL ;;
    ffmpeg) echo LICENSE.md COPYING.LGPLv2.1 COPYING.LGPLv3 COPYING.GPLv3 ;;
    libplacebo | shaderc | spirv-tools | spirv-headers | spirv-cross) echo LICENSE ;;
    harfbuzz | fribidi | libass | dav1d) echo COPYING ;;
    freetype) echo LICENSE.TXT docs/FTL.TXT ;;
    glslang) echo LICENSE.txt ;;
    vulkan-loader) echo vulkan-headers/LICENSE.md ;;
    zlib | lcms2) echo LICENSE ;;
    lua5.2) ;;  # its licence is the block at the end of lua.h
    *) say "no licence files named for $1"; return 1 ;;
  esac
}

debian_tarball() {  # package version -> path of the downloaded Debian tarball
  local f v="${2#*:}"
  for f in "$downloads/src/$1_$v.debian.tar."*; do [ -f "$f" ] && { echo "$f"; return 0; }; done
  say "no Debian tarball of $1 $2 in $downloads/src (its debian/copyright is needed)"
  return 1
}

write_licenses() {  # folder
  local line name version suite tree="$work/licenses-src" f
  rm -rf "$1" "$tree" && mkdir -p "$1"
  for line in "${SOURCES[@]}"; do
    read -r name version suite <<<"$line"
    tar xf "$(debian_tarball "$name" "$version")" -O debian/copyright >"$1/$name.copyright"
    [ -s "$1/$name.copyright" ]
    unpack "$name" "$tree"
    for f in $(license_files "$name"); do cp "$tree/$f" "$1/$name.$(basename "$f")"; done
    if [ "$name" = lua5.2 ]; then
      sed -n '/^\* Copyright (C) 1994/,/^\*\*\*\*/p' "$tree/src/lua.h" >"$1/lua5.2.LICENSE"
      grep -q 'Permission is hereby granted' "$1/lua5.2.LICENSE"
    fi
  done
  rm -rf "$tree"
}

# Results of other versions of this script (and sources of other pins) go
# once no build has used them for a week: another checkout sharing the
# cache, on another branch, may still want its own. A staging folder that a
# run cut short left behind goes at once.
prune_old_results() {
  find "$cache_root" -maxdepth 1 -type d -regextype posix-extended \
    \( \( -regex '.*/libmpv-win-[0-9a-f]{16}' -o -regex '.*/libmpv-win-sources-[0-9a-f]{16}' \) \
    ! -path "$cache" ! -path "$downloads" -mtime +7 \
    -o -regex '.*/libmpv-win-[0-9a-f]{16}\.staging-[0-9]+' \) \
    -exec rm -rf {} +
}

# The result goes into the cache whole or not at all: copied into a folder
# beside its place (a rename cannot cross file systems, and the cache may be
# a mount of its own), then renamed into it.
store_result() {
  local staging="$cache.staging-$$"
  rm -rf "$staging" && mkdir -p "$staging"
  cp -r "$work/libmpv-2.dll" "$work/versions.txt" "$work/licenses" "$staging/"
  rm -rf "$cache" && mv "$staging" "$cache"
}

# Downloads are keyed by the pins and by how they are fetched and laid out.
downloads="$cache_root/libmpv-win-sources-$({ printf '%s\n' "${SOURCES[@]}"
  declare -f write_apt_sources fetch_sources orig_tarball; } | sha256sum | cut -c1-16)"

# Inside the build root: the sources, the steps, the checks; the DLL and its
# versions.txt are left in the work folder.
build_inside_root() {
  local t0=$SECONDS
  fetch_sources
  say "sources ready in $((SECONDS - t0)) s ($downloads)"
  setup_tools
  run_steps
  check_dll "$work/libmpv-2.dll"
  check_no_build_paths "$work/libmpv-2.dll"
  write_versions "$work/versions.txt"
  write_licenses "$work/licenses"
}

main() {
  if [ "${1:-}" = --in-root ]; then build_inside_root; return; fi
  # One build at a time per cache: they share the work folder.
  mkdir -p "$cache_root"
  exec 9>"$cache_root/libmpv-win.lock"
  flock 9
  if restore_from_cache; then return 0; fi
  say "building into $work (cache key $script_key, $jobs jobs)"
  check_host_tools
  # The DLL stays: it is the mpv step's, as its stamp says (a change to this
  # script that touches no step must not leave every step done and no DLL).
  rm -rf "$work/versions.txt" "$work/licenses"
  build_in_root
  store_result
  rm -rf "$out" && mkdir -p "$out"
  cp -r "$work/libmpv-2.dll" "$work/versions.txt" "$work/licenses" "$out/"
  prune_old_results
  say "built $out/libmpv-2.dll in $((SECONDS - started)) s"
}

# On one line: bash has read it whole before main runs, so editing this file
# during a build cannot feed the running shell a half line.
main "$@"; exit
