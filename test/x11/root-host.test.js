'use strict';
// The root window as the host, with the real libmpv playing into the
// child that attach makes on it: collecting the player destroys that child
// at once, as for any host. (Taken for a child whose host had gone, it was
// left on the root, and the collection waited a second for a libmpv
// shutdown that never comes.) A process of its own, which also shows that
// the teardown ended nothing.
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const { runChild, caseFile } = require('../support/child');

const skip = process.platform === 'win32' ? 'real libmpv: Linux only' : host.displaySkip();

test('a player playing on the root window is collected with its child window', { skip }, (t) => {
  const result = runChild(caseFile(__dirname, 'root-host-collected'));
  assert.deepEqual([result.status, result.signal], [4, null], result.stderr);
  const report = JSON.parse(result.stdout);
  t.diagnostic(`the child window went ${report.ms} ms after the drop`);
  assert.deepEqual(
    [report.attached, report.onRoot, report.geometry],
    [true, true, { x: 30, y: 40, width: 160, height: 120 }],
    'attach made the child on the root',
  );
  assert.deepEqual([report.outcome, report.childExists], ['collected', false], 'collected, and its child window with it');
});
