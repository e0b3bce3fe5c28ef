'use strict';
// When the package's install step (scripts/install.js) builds from source,
// on scratch copies of the package: a prebuild that fits is used as it is,
// unless a source build is asked for or the package is a checkout. (npm
// run test:package installs the packed package itself, with and without
// --build-from-source.)
const test = require('node:test');
const assert = require('node:assert/strict');
const { sourceBuildReason } = require('../scripts/install');
const { scratchPackage } = require('./support/scratch_package');

const TARGET = `${process.platform}-${process.arch}`;
const aPrebuild = { text: 'a prebuilt add-on' };

test('the install step builds from source only when asked, in a checkout, or when no prebuild fits', (t) => {
  const forced = { npm_config_build_from_source: 'true' };
  const cases = {
    'an installed copy with a prebuild for this platform': { options: { prebuilds: { [TARGET]: aPrebuild } }, env: {}, reason: null },
    'the same, installed with --build-from-source': { options: { prebuilds: { [TARGET]: aPrebuild } }, env: forced, reason: 'asked for with --build-from-source' },
    'the same, with LUMERACK_MPV_BUILD_FROM_SOURCE=1': { options: { prebuilds: { [TARGET]: aPrebuild } }, env: { LUMERACK_MPV_BUILD_FROM_SOURCE: '1' }, reason: 'asked for with LUMERACK_MPV_BUILD_FROM_SOURCE=1' },
    'an installed copy with prebuilds for other platforms only': { options: { prebuilds: { 'win32-ia32': aPrebuild, 'darwin-x64': aPrebuild } }, env: {}, reason: `no prebuilt add-on for ${TARGET}` },
    'a checkout, even one holding a prebuild for this platform': { options: { installed: false, prebuilds: { [TARGET]: aPrebuild } }, env: {}, reason: 'a checkout of the repository builds its own' },
  };
  for (const [label, { options, env, reason }] of Object.entries(cases)) {
    assert.equal(sourceBuildReason(scratchPackage(t, options), env), reason, label);
  }
});
