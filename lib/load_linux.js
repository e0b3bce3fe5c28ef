'use strict';
// Loading the add-on on Linux: the dynamic linker finds libmpv.so.2 and
// libxcb.so.1 itself; a missing libmpv gets an error that names the
// packages that provide it.

const fs = require('node:fs');
const { readMore } = require('./read_more');

// glibc's message when the add-on's own dependency is missing begins with
// the soname it could not open; a libmpv that is there but broken is
// reported by its full path instead, and keeps its own message.
const LIBMPV_MISSING = /^libmpv\.so\.2: /;

function prepareToLoad() {
  return {};
}

function explainLoadError(error) {
  if (error.code !== 'ERR_DLOPEN_FAILED' || !LIBMPV_MISSING.test(error.message)) return null;
  return new Error(
    'lumerack-mpv: libmpv.so.2 was not found. The add-on needs libmpv from mpv 0.35 or newer: ' +
    'install libmpv2 (Debian 12, Ubuntu 23.04 and newer: apt install libmpv2) or mpv-libs (Fedora: dnf install mpv-libs).\n' +
    'Ubuntu 22.04 and Debian 11 ship only libmpv.so.1 (mpv 0.34 and older), which this add-on cannot use.\n' +
    readMore('libmpvso2-was-not-found'),
    { cause: error },
  );
}

function sourceBuildHint({ command, installedCopy }) {
  const hint = 'To build one from source, install cmake, a C++ compiler, pkg-config and the development files of ' +
    'libmpv (mpv 0.35 or newer) and libxcb (Debian/Ubuntu: apt install cmake g++ pkg-config libmpv-dev libxcb1-dev), ' +
    `then run: ${command}`;
  if (!installedCopy) return hint;
  // npm builds at install time only when the package's install script runs.
  return `${hint}\nAn install that skipped lumerack-mpv's install script (--ignore-scripts, or npm's allowScripts) builds nothing: allow the script first.`;
}

// The libmpv.so.2 the dynamic linker mapped into this process, by its full
// path, or null when there is none.
function loadedLibmpv() {
  let maps;
  try {
    maps = fs.readFileSync('/proc/self/maps', 'utf8');
  } catch {
    return null;
  }
  const match = /\s(\/\S*\/libmpv\.so[.\d]*)$/m.exec(maps);
  return match ? match[1] : null;
}

module.exports = { prepareToLoad, explainLoadError, sourceBuildHint, loadedLibmpv };
