'use strict';
// The Win32 part of the test helper, checked against what user32 is known
// to do, so that the Windows tests can trust what it reads back.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const host = require('../../testkit/host-window');
const modules = require('../../testkit/modules_win32');
const { testBinaries } = require('../../testkit/helper');

const WS_POPUP = 0x80000000;
const WS_VISIBLE = 0x10000000;
const WS_CLIPSIBLINGS = 0x04000000;

test('a host window is a shown top-level window of the helper\'s class', () => {
  const id = host.create(120, 90, WS_POPUP, 0x3366cc);
  assert.equal(host.exists(id), true);
  assert.equal(host.mapped(id), true);
  assert.equal(host.windowClass(id), 'LumerackTestHost');
  // user32 keeps WS_CLIPSIBLINGS on every top-level window; shown adds WS_VISIBLE.
  assert.equal(host.style(id), (WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS) >>> 0);
  assert.deepEqual(host.geometry(id), { x: 0, y: 0, width: 120, height: 90 }, 'a popup has no frame');
  assert.deepEqual(host.children(id), []);
  const desktop = host.win32.parentOf(id);
  assert.ok(desktop !== null && desktop !== id, 'the parent of a top-level window is the desktop');

  assert.equal(host.setStyle(id, WS_POPUP), true);
  assert.equal(host.mapped(id), false, 'WS_VISIBLE cleared by setStyle');
  assert.equal(host.destroy(id), true);
  assert.equal(host.exists(id), false);
});

test('invalid window ids give null or false, never a crash', () => {
  const gone = host.create(8, 8, WS_POPUP);
  host.destroy(gone);
  for (const id of [gone, 0, -1, 1.5, 2 ** 60, '1', undefined]) {
    assert.equal(host.exists(id), false, `exists(${id})`);
    assert.equal(host.destroy(id), false, `destroy(${id})`);
    assert.equal(host.setStyle(id, 0), false, `setStyle(${id})`);
    for (const query of ['children', 'geometry', 'mapped', 'style', 'windowClass']) {
      assert.equal(host[query](id), null, `${query}(${id})`);
    }
    assert.equal(host.win32.parentOf(id), null, `parentOf(${id})`);
    assert.equal(host.pixels(id, 0, 0, 1, 1), null, `pixels(${id})`);
  }
  assert.equal(host.sync(), true);
});

test('module queries look without loading', () => {
  assert.equal(modules.moduleLoaded('kernel32.dll'), true);
  assert.equal(modules.moduleLoaded('lumerack-no-such.dll'), false);
  assert.equal(modules.moduleFileName('lumerack-no-such.dll'), null);
  assert.equal(modules.moduleFileName().toLowerCase(), process.execPath.toLowerCase());
});

test('delayImport reads the helper\'s own binding of "node.exe" to the main executable', () => {
  const helperFile = testBinaries().helper;
  const binding = modules.delayImport(helperFile, 'node.exe');
  assert.equal(binding.boundTo.toLowerCase(), process.execPath.toLowerCase());
  const targets = binding.targets.map((file) => path.win32.basename(file).toLowerCase());
  assert.ok(targets.includes(path.win32.basename(process.execPath).toLowerCase()), targets.join(', '));
  assert.equal(modules.delayImport(helperFile, 'libmpv-2.dll'), null, 'no delay import of that DLL');
  assert.equal(modules.delayImport('lumerack-no-such.dll', 'node.exe'), null, 'no such module');
});
