'use strict';
// The add-on under test, for the tests, the demo and the bench: the build
// that LUMERACK_TEST_BUILD names (scripts/test.js points it at the build it
// made: a sanitizer build, say), else the platform's development build
// (testkit/paths.js).
const path = require('node:path');
const { loadBinary } = require('../lib/load');
const paths = require('./paths');

const buildDirectory = () => paths.testBuild();

function addonPath() {
  return path.join(buildDirectory(), paths.ADDON);
}

// Whether testkit/double.js has put the libmpv double in this process.
const doubleLoaded = () => require.cache[path.join(__dirname, 'double.js')] !== undefined;

// Loads the build as the package loads its own (lib/load.js): on Windows
// that picks libmpv-2.dll from LUMERACK_MPV_LIBMPV_DIR or the host
// executable's folder and loads it by its full path first, through the
// libmpv loader beside the add-on (lib/load_win32.js). The double is loaded
// on Windows as the module libmpv-2.dll, from a folder the package never
// takes libmpv from: with it in the process, the add-on's import binds to
// that module by its name, and the add-on is required as it is.
function load() {
  if (process.platform === 'win32' && doubleLoaded()) return require(addonPath());
  return loadBinary(addonPath());
}

module.exports = { buildDirectory, addonPath, load };
