'use strict';
// When the package's install step (install/source-build.js) builds from source,
// on scratch copies of the package: a prebuild that fits is used as it is,
// unless a source build is asked for or the package is a checkout. (npm
// run test:package installs the packed package itself, with and without
// --build-from-source.)
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const { sourceBuildReason } = require('../../install/source-build');
const { scratchPackage } = require('../support/scratch-package');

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

// node-gyp-build reads the C library once, when it loads (from LIBC, else
// from /etc/alpine-release): each case asks a process of its own.
function reasonWithLibc(root, libc) {
  const env = { ...process.env };
  delete env.LIBC;
  if (libc) env.LIBC = libc;
  const installStep = path.join(root, 'install', 'source-build.js');
  const child = spawnSync(process.execPath, ['-e',
    `console.log(JSON.stringify(require(${JSON.stringify(installStep)}).sourceBuildReason(${JSON.stringify(root)}, {})))`],
  { env, encoding: 'utf8' });
  assert.equal(child.status, 0, child.stderr);
  return JSON.parse(child.stdout);
}

test('the glibc-tagged Linux prebuild serves where node-gyp-build sees glibc; where it sees musl, the install step builds', { skip: process.platform !== 'linux' && 'Linux prebuilds' }, (t) => {
  const root = scratchPackage(t, { prebuilds: { [TARGET]: { ...aPrebuild, name: 'lumerack_mpv.glibc.node' } } });
  const cases = {
    'glibc (nothing tells node-gyp-build otherwise here)': { libc: null, reason: null },
    'musl (LIBC=musl, node-gyp-build\'s own setting)': { libc: 'musl', reason: `no prebuilt add-on for ${TARGET} with musl` },
  };
  for (const [label, { libc, reason }] of Object.entries(cases)) {
    assert.equal(reasonWithLibc(root, libc), reason, label);
  }
});
