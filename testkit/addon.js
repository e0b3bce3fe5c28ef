'use strict';
// The add-on under test. scripts/test.js points LUMERACK_TEST_BUILD at the
// build it made (a sanitizer build, say); without it the package's own is used.
const path = require('node:path');

function buildDirectory() {
  if (process.env.LUMERACK_TEST_BUILD) return process.env.LUMERACK_TEST_BUILD;
  const root = path.resolve(__dirname, '..');
  return process.platform === 'win32' ? path.join(root, 'build', 'win32-x64') : path.join(root, 'build', 'Release');
}

function addonPath() {
  return path.join(buildDirectory(), 'lumerack_mpv.node');
}

module.exports = { buildDirectory, addonPath, load: () => require(addonPath()) };
