'use strict';
// The DLLs libmpv loads at run time, with files of their names in the
// current folder: the current folder is wherever the app was started from
// (the folder of a file opened by double-clicking it, say), so a DLL there
// may be anyone's. Windows' own DLLs come from System32 only; the ones an
// app may ship itself (the d3dcompiler fallbacks) from libmpv's own folder,
// else System32. The planted files are the tests' own DLL
// (testkit/native/planted_libmpv_win32.c), whose DllMain appends its name
// to planted-loaded.txt beside it.
//
// dxgidebug.dll is loaded by name on every first Direct3D 11 device (by
// mpv, and by libplacebo). The d3dcompiler_43.dll fallback is reached only
// where System32 holds no d3dcompiler_47.dll (before Windows 8.1): under
// Wine, whose System32 has one, it stays a guard.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { plantedDll, MARKER } = require('../support/planting');
const { runPassingCase, caseFile } = require('../support/libmpv-win32');

const PLANTED = ['dxgidebug.dll', 'd3dcompiler_43.dll'];

test('DLLs named like those libmpv loads, in the current folder, are not loaded, and the test pattern plays', (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-planted-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  for (const name of PLANTED) fs.copyFileSync(plantedDll(), path.join(dir, name));
  const { report } = runPassingCase(caseFile(__dirname, 'system-dlls-planted'), { cwd: dir });
  t.diagnostic(JSON.stringify(report));
  const marker = path.join(dir, MARKER);
  const loaded = fs.existsSync(marker) ? fs.readFileSync(marker, 'utf8').trim() : null;
  assert.equal(loaded, null, `planted DLLs in the current folder were loaded:\n${loaded}`);
  assert.equal(report.cwd.toLowerCase(), dir.toLowerCase(), 'the case ran in the folder of the planted DLLs');
  assert.ok(report.position >= 1, `the test pattern played to ${report.position} s`);
});
