'use strict';
// The test helper add-on (testkit/native/test_helper.cc) and the paths of
// the test binaries of a build.
//
// Requiring this module has no side effects: the helper loads on the first
// load() call, so tests against the real libmpv can use it without pulling
// in the libmpv double (which ./double.js loads).
const path = require('node:path');
const { buildDirectory } = require('./addon');

// The test binaries of one build: the helper add-on and the libmpv double
// (libmpv.so.2 on Linux, libmpv-2.dll on Windows).
function testBinaries(buildDir = buildDirectory()) {
  const testDir = path.join(buildDir, 'test');
  const doubleName = process.platform === 'win32' ? 'libmpv-2.dll' : 'libmpv.so.2';
  return { helper: path.join(testDir, 'test_helper.node'), double: path.join(testDir, 'double', doubleName) };
}

let loaded = null;

// The helper add-on of the build under test, loaded once.
function load() {
  if (!loaded) loaded = require(testBinaries().helper);
  return loaded;
}

module.exports = { testBinaries, load };
