'use strict';
// Where the add-on's Node-API imports go on Windows. They are imported from
// "node.exe" with delayed binding, and the add-on's hook answers with the
// module that really holds Node-API: a libnode.dll already in the process,
// else the main executable whatever its name; it never loads a module.
//
// Each case is a process of its own, since a process loads the add-on once
// and the modules loaded before it are the point. The child reports what
// the add-on's own image says it bound "node.exe" to (its delay-import
// descriptor's module slot, and the modules its import address table points
// into) and which of the modules a wrong hook would load are in the process.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { fakeLibnodePath } = require('../../testkit/modules_win32');

const { supportEnv, runScript, caseFile } = require('../support/child');
const same = (a, b) => typeof a === 'string' && typeof b === 'string' && a.toLowerCase() === b.toLowerCase();

// Loads `preload` (full paths), then the double, then the add-on, makes a
// player and calls it, and prints what it saw.
const REPORT_BINDING = caseFile(__dirname, 'host-module-binding');

function reportBinding({ preload = [], pathDirs = [] }) {
  const env = { ...process.env, ...supportEnv, PRELOAD: JSON.stringify(preload) };
  if (pathDirs.length > 0) env.PATH = [...pathDirs, process.env.PATH].join(path.delimiter);
  const result = runScript(process.execPath, REPORT_BINDING, { env, timeoutMs: 60_000 });
  assert.equal(result.status, 0, `child failed (${result.status}):\n${result.stdout}\n${result.stderr}`);
  return JSON.parse(result.stdout.split('\n').pop());
}

// Modules a hook that loads by name would pick up: the fake libnode.dll,
// also under the name node.exe, in a directory put on the child's PATH.
function decoyDirectory(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-decoys-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  for (const name of ['libnode.dll', 'node.exe']) fs.copyFileSync(fakeLibnodePath(), path.join(dir, name));
  return dir;
}

test('the runner hosts the tests in a node.exe under another name', () => {
  assert.notEqual(path.basename(process.execPath).toLowerCase(), 'node.exe');
});

test('with no libnode.dll loaded, Node-API binds to the main executable and nothing is loaded', (t) => {
  const decoys = decoyDirectory(t);
  const report = reportBinding({ pathDirs: [decoys] });
  assert.deepEqual(report.answers, [0, 'yes'], 'the add-on works');
  assert.ok(same(report.mainExecutable, process.execPath), `main executable ${report.mainExecutable}`);
  assert.ok(same(report.binding.boundTo, report.mainExecutable), `"node.exe" bound to ${report.binding.boundTo}`);
  assert.ok(report.binding.targets.some((file) => same(file, report.mainExecutable)), 'calls go to the executable');
  assert.ok(!report.binding.targets.some((file) => file.toLowerCase().startsWith(decoys.toLowerCase())),
    `no import points into a decoy: ${report.binding.targets.join(', ')}`);
  assert.deepEqual(report.loaded, { 'libnode.dll': false, 'node.exe': false }, 'no module loaded by name');
});

test('a libnode.dll already in the process is preferred to the main executable', () => {
  const libnode = fakeLibnodePath();
  const report = reportBinding({ preload: [libnode] });
  assert.deepEqual(report.answers, [0, 'yes'], 'the add-on works through libnode.dll');
  assert.ok(same(report.binding.boundTo, libnode), `"node.exe" bound to ${report.binding.boundTo}`);
  assert.ok(report.binding.targets.some((file) => same(file, libnode)), 'calls go to libnode.dll');
  assert.ok(!report.binding.targets.some((file) => same(file, report.mainExecutable)),
    `no import bound to the executable itself: ${report.binding.targets.join(', ')}`);
  assert.equal(report.loaded['node.exe'], false);
  assert.equal(report.libnodeAfterEmbedderRelease, true, 'the binding holds a reference to libnode.dll of its own');
  assert.deepEqual(report.answersAfterRelease, [0, 'yes']);
});
