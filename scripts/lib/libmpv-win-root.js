'use strict';
// The Debian trixie root the Windows libmpv is built in (npm run
// build:libmpv-win; made, cached and unpacked by debian-root.js): the
// mingw-w64 12 cross compilers, meson, cmake and the code generators, all
// trixie's, so the build takes nothing from the machine but mmdebstrap and
// zstd. Run by the build script, which reads the root's folder from stdout
// (or, with --key, only its cache key).
const debianRoot = require('./debian-root');

const LIBMPV_WIN_ROOT = {
  name: 'libmpv-win-root',
  suite: 'trixie',
  variant: 'apt',
  packages: [
    'gcc-mingw-w64-x86-64-posix', 'g++-mingw-w64-x86-64-posix',  // posix threads: std::mutex, std::thread
    'binutils-mingw-w64-x86-64', 'mingw-w64-x86-64-dev',           // objdump, strip; mingw-w64 12's headers
    'gcc', 'libc6-dev',                                            // a compiler for the build machine (ffmpeg's configure asks for one)
    'meson', 'ninja-build', 'cmake', 'nasm', 'pkg-config', 'make', 'patch', 'file',
    'python3', 'python3-glad', 'python3-jinja2',                   // libplacebo's code generators
    'debian-archive-keyring', 'xz-utils', 'bzip2',                 // the source packages: their signatures, their tarballs
  ],
};

if (require.main === module) debianRoot.main(LIBMPV_WIN_ROOT);
