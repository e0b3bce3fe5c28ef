'use strict';
// The test helper add-on (testkit/native/test_helper.cc) and the paths of
// the test binaries of a build.
//
// Requiring this module has no side effects: the helper loads on the first
// load() call, so tests against the real libmpv can use it without pulling
// in the libmpv double (which ./double.js loads).
const { buildDirectory } = require('./addon');
const { piecesOf } = require('./paths');

// The test binaries of one build: the helper add-on and the libmpv double
// (libmpv.so.2 on Linux, libmpv-2.dll on Windows).
function testBinaries(buildDir = buildDirectory()) {
  const { helper, double } = piecesOf(buildDir);
  return { helper, double };
}

let loaded = null;

// The helper add-on of the build under test, loaded once.
function load() {
  if (!loaded) loaded = require(testBinaries().helper);
  return loaded;
}

module.exports = { testBinaries, load };
