'use strict';
// The add-on's delay-load hook with the real libmpv-2.dll: under the
// renamed host executable the runner uses, and with a libnode.dll loaded
// first as an embedder loads it, the add-on binds Node-API where the
// stand-in suite (test/win32/host-module.test.js) shows, loads the real
// libmpv from LUMERACK_MPV_LIBMPV_DIR, and plays. Each case is a process of
// its own, since a process loads the add-on once.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { runPassingCase, caseFile } = require('../support/libmpv-win32');
const { fakeLibnodePath } = require('../../testkit/modules_win32');
const { libmpvWin } = require('../../testkit/paths');

const same = (a, b) => typeof a === 'string' && typeof b === 'string' && a.toLowerCase() === b.toLowerCase();

const REPORT_BINDING = caseFile(__dirname, 'host-module-binding');

// The DLL that scripts/test-win.js names in LUMERACK_MPV_LIBMPV_DIR.
const realLibmpv = () => libmpvWin.dll;

test('under the renamed host, Node-API binds to the main executable and the real libmpv plays', (t) => {
  assert.notEqual(path.basename(process.execPath).toLowerCase(), 'node.exe');
  const result = runPassingCase(REPORT_BINDING);
  const { report } = result;
  t.diagnostic(`${report.mainExecutable}, libmpv from ${report.libmpv}; ${result.ms} ms`);
  assert.deepEqual([report.attached, report.vo], [true, 'gpu-next']);
  assert.ok(same(report.libmpv, realLibmpv()), `libmpv-2.dll loaded from ${report.libmpv}`);
  assert.ok(same(report.binding.boundTo, report.mainExecutable), `"node.exe" bound to ${report.binding.boundTo}`);
  assert.deepEqual(report.loaded, { 'libnode.dll': false, 'node.exe': false }, 'no module loaded by name');
});

test('with a libnode.dll loaded first, Node-API binds to it and the real libmpv plays', (t) => {
  const libnode = fakeLibnodePath();
  const result = runPassingCase(REPORT_BINDING, { preload: [libnode] });
  const { report } = result;
  t.diagnostic(`bound to ${report.binding.boundTo}; ${result.ms} ms`);
  assert.deepEqual([report.attached, report.vo], [true, 'gpu-next']);
  assert.ok(same(report.libmpv, realLibmpv()), `libmpv-2.dll loaded from ${report.libmpv}`);
  assert.ok(same(report.binding.boundTo, libnode), `"node.exe" bound to ${report.binding.boundTo}`);
  assert.ok(!report.binding.targets.some((file) => same(file, report.mainExecutable)),
    `no import bound to the executable itself: ${report.binding.targets.join(', ')}`);
});
