'use strict';
// A libmpv-2.dll in the process's current folder is never loaded in place of
// the app's own: require('lumerack-mpv') from a scratch copy of the package
// holding this build's add-on and libmpv loader as its prebuilds
// (test/support/planting.js runs and checks the cases).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { addonPath, buildDirectory } = require('../../testkit/addon');
const { scratchPackage } = require('../support/scratch-package');
const { testBinaries } = require('../../testkit/helper');
const { checkPlantingCases } = require('../support/planting');

const LOADER = path.join('loader', 'lumerack_mpv_loader.node');

test('require loads the app\'s libmpv-2.dll by its full path, never one in the current folder, and without one says why', (t) => {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-planting-'));
  t.after(() => fs.rmSync(base, { recursive: true, force: true }));
  let folders = 0;
  const folder = (name) => fs.mkdtempSync(path.join(base, `${++folders}-${name}-`));
  const packageFor = ({ libmpvBesideAddon }) => {
    const root = scratchPackage(t, {
      prebuilds: {
        'win32-x64': [
          { copyOf: addonPath() },
          { copyOf: path.join(buildDirectory(), LOADER), name: LOADER },
          ...(libmpvBesideAddon ? [{ copyOf: testBinaries().double, name: 'libmpv-2.dll' }] : []),
        ],
      },
    });
    return { root, addonDir: path.join(root, 'prebuilds', 'win32-x64') };
  };
  checkPlantingCases({ hostsDir: path.join(os.tmpdir(), 'lumerack-planting-hosts'), folder, packageFor });
});

// An app packager that copies the add-on but not the loader/ folder beside it.
test('without its libmpv loader, the package loads nothing and says what is missing', (t) => {
  const root = scratchPackage(t, {
    prebuilds: { 'win32-x64': [{ copyOf: addonPath() }, { copyOf: testBinaries().double, name: 'libmpv-2.dll' }] },
  });
  const loaderFile = path.join(root, 'prebuilds', 'win32-x64', LOADER);
  assert.throws(() => require(root), (error) => {
    assert.equal(error.message, `lumerack-mpv: this copy of the package is incomplete: the add-on's libmpv loader, ${loaderFile}, ` +
      'is missing. Reinstall the package (an app packager must copy the whole prebuilds folder).\n' +
      `See docs/troubleshooting.md#the-libmpv-loader-is-missing in the lumerack-mpv package (${path.join(root, 'docs', 'troubleshooting.md')}).`);
    return true;
  });
  assert.ok(!Object.keys(require.cache).some((file) => file.endsWith('lumerack_mpv.node')), 'the add-on was not loaded');
});
