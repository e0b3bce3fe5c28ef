'use strict';
// The verdict on a Windows node.exe --test run (scripts/lib/test-summary.js)
// comes from the TAP summary it printed, with its status: here on real
// runs of node --test over small test files, one of which ends its process
// with status 0 before its tests report, as Wine can report a file's
// process that did not end well: the runner then counts the file as one
// passing test.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { runFailure } = require('../../scripts/lib/test-summary');

const FILES = {
  passes: "test('a', () => {}); test('b', { skip: true }, () => {}); test('c', { todo: 'later' }, () => { throw new Error('x'); });",
  fails: "test('a', () => {}); test('b', () => { throw new Error('x'); });",
  'ends with 0 half way': "test('a', () => { process.reallyExit(0); }); test('b', () => {});",
  'has no tests': '',
};

test('a node --test run passes only when its summary says every test passed', (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-summary-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const verdicts = {};
  for (const [label, body] of Object.entries(FILES)) {
    const file = path.join(dir, `${Object.keys(FILES).indexOf(label)}.test.js`);
    fs.writeFileSync(file, `const test = require('node:test');\n${body}\n`);
    // Without the variable that makes a run report to a parent runner.
    const env = { ...process.env };
    delete env.NODE_TEST_CONTEXT;
    const run = spawnSync(process.execPath, ['--test', '--test-reporter=tap', file], { encoding: 'utf8', env });
    verdicts[label] = { status: run.status, failure: runFailure(run.status, run.stdout) };
  }
  t.diagnostic(JSON.stringify(verdicts));
  assert.equal(verdicts.passes.failure, null);
  assert.match(verdicts.fails.failure, /1 failed/);
  assert.equal(verdicts['ends with 0 half way'].status, 0, 'the control: the platform says 0');
  assert.match(verdicts['ends with 0 half way'].failure, /^no test reported by .*2\.test\.js$/);
  assert.match(verdicts['has no tests'].failure, /^no test reported by .*3\.test\.js$/);
  // A status that is not 0 fails whatever the summary says.
  assert.match(runFailure(1, '# tests 1\n# pass 1\n# fail 0\n# cancelled 0\n# skipped 0\n# todo 0\n'), /^exit 1/);
});
