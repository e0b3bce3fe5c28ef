'use strict';
// What require('lumerack-mpv') says when it cannot load the add-on, on
// scratch copies of the package (test/support/scratch-package.js): each
// message names what is missing and how to provide it, and carries the
// original error as its cause; any other failure is the original error.
// (Under Wine, test/package/win32.test.js checks the Windows messages.)
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const path = require('node:path');
const addon = require('../../testkit/addon');
const { scratchPackage } = require('../support/scratch-package');
const { spawnWithoutLibmpv, unavailableReason } = require('../support/without-libmpv');

const TARGET = `${process.platform}-${process.arch}`;
// The last line of each error: its section of the troubleshooting page,
// in the copy that threw.
const readMore = (root, anchor) => `See docs/troubleshooting.md#${anchor} in the lumerack-mpv package (${path.join(root, 'docs', 'troubleshooting.md')}).`;
const linuxOnly = process.platform !== 'linux' && 'the Linux loader';
// Text long enough for the dynamic linker to read it as a bad ELF header.
const notAnAddon = { text: 'not an add-on\n'.repeat(100) };
// A child that requires the package in PACKAGE_ROOT and prints its error.
const REQUIRE_PACKAGE = path.join(__dirname, 'cases', 'loader-require.js');

const HOW_TO_BUILD = 'To build one from source, install cmake, a C++ compiler, pkg-config and the development files of ' +
  'libmpv (mpv 0.35 or newer) and libxcb (Debian/Ubuntu: apt install cmake g++ pkg-config libmpv-dev libxcb1-dev), then run: ';

test('with no binary for this platform, the error names it, lists the prebuilt ones and says how to build one', { skip: linuxOnly }, (t) => {
  const cases = {
    'an installed copy with prebuilds for other platforms': {
      options: { prebuilds: { 'win32-x64': notAnAddon, 'darwin-arm64': notAnAddon } },
      message: (root) => [
        `lumerack-mpv has no add-on binary for ${TARGET}.`,
        'Prebuilt binaries come for: darwin-arm64, win32-x64.',
        `${HOW_TO_BUILD}npm rebuild lumerack-mpv`,
        'An install that skipped lumerack-mpv\'s install script (--ignore-scripts, or npm\'s allowScripts) builds nothing: allow the script first.',
        readMore(root, 'no-add-on-binary-for-this-platform'),
      ].join('\n'),
    },
    'a checkout that was never built': {
      options: { installed: false },
      message: (root) => [
        `lumerack-mpv has no add-on binary for ${TARGET}.`,
        'Prebuilt binaries come for: none (this copy holds no prebuilds folder).',
        `${HOW_TO_BUILD}npm run build (in ${root})`,
        readMore(root, 'no-add-on-binary-for-this-platform'),
      ].join('\n'),
    },
  };
  for (const [label, { options, message }] of Object.entries(cases)) {
    const root = scratchPackage(t, options);
    assert.throws(() => require(root), (error) => {
      assert.equal(error.message, message(root), label);
      assert.match(error.cause.message, new RegExp(`^No native build was found for platform=${process.platform} arch=${process.arch} `), label);
      return true;
    }, label);
  }
});

test('a binary that fails to load for another reason throws its own error, unchanged', { skip: linuxOnly }, (t) => {
  const root = scratchPackage(t, { prebuilds: { [TARGET]: notAnAddon } });
  const file = require('node-gyp-build').resolve(root);
  let original;
  try {
    process.dlopen({ exports: {} }, file);
  } catch (error) {
    original = error;
  }
  assert.match(original.message, /invalid ELF header/);
  assert.throws(() => require(root), (error) => error.message === original.message && error.cause === undefined);
});

test('without libmpv.so.2 on the machine, the error names the packages that provide it', { skip: linuxOnly || unavailableReason() }, (t) => {
  const root = scratchPackage(t, { prebuilds: { [TARGET]: { copyOf: addon.addonPath() } } });
  const child = spawnWithoutLibmpv(process.execPath, [REQUIRE_PACKAGE], { env: { ...process.env, PACKAGE_ROOT: root }, encoding: 'utf8' });
  assert.equal(child.status, 0, child.stderr);
  assert.deepEqual(JSON.parse(child.stdout), {
    message: 'lumerack-mpv: libmpv.so.2 was not found. The add-on needs libmpv from mpv 0.35 or newer: ' +
      'install libmpv2 (Debian 12, Ubuntu 23.04 and newer: apt install libmpv2) or mpv-libs (Fedora: dnf install mpv-libs).\n' +
      'Ubuntu 22.04 and Debian 11 ship only libmpv.so.1 (mpv 0.34 and older), which this add-on cannot use.\n' +
      readMore(root, 'libmpvso2-was-not-found'),
    cause: 'libmpv.so.2: cannot open shared object file: No such file or directory',
  });
});

test('where node-gyp-build sees musl, the glibc prebuild is passed over, and the error says which C library it needs', { skip: linuxOnly }, (t) => {
  const root = scratchPackage(t, {
    prebuilds: { [TARGET]: { copyOf: addon.addonPath(), name: 'lumerack_mpv.glibc.node' }, 'win32-x64': notAnAddon },
  });
  // node-gyp-build reads LIBC once, when it loads: a process of its own.
  const child = spawnSync(process.execPath, [REQUIRE_PACKAGE], { env: { ...process.env, PACKAGE_ROOT: root, LIBC: 'musl' }, encoding: 'utf8' });
  assert.equal(child.status, 0, child.stderr);
  const { message, cause } = JSON.parse(child.stdout);
  assert.equal(message, [
    `lumerack-mpv has no add-on binary for ${TARGET}.`,
    `Prebuilt binaries come for: ${TARGET} (glibc), win32-x64.`,
    `The ${TARGET} prebuild is built for glibc, and this system's C library is musl (as node-gyp-build detects it): ` +
      'here the add-on has to be built from source.',
    `${HOW_TO_BUILD}npm rebuild lumerack-mpv`,
    'An install that skipped lumerack-mpv\'s install script (--ignore-scripts, or npm\'s allowScripts) builds nothing: allow the script first.',
    readMore(root, 'no-add-on-binary-for-this-platform'),
  ].join('\n'));
  assert.match(cause, / libc=musl /);
});
