'use strict';
// Players made, played and collected one after another in one process, as
// an app that makes a player per file or per view does, with Debian's
// libmpv: the JavaScript thread never hangs, and the threads and windows
// that each player brings go with it. The same case runs under Wine with
// the Windows libmpv in test/win32-real/churn.test.js; the case and its
// watchdog: support/churn-case.js.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const host = require('../../testkit/host-window');
const { settings } = require('../../testkit/paths');
const { runChild, lastJsonLine } = require('../support/child');

const skip = host.displaySkip();
// A few in every npm test; npm run test:churn makes 300, under the sanitizers.
const PLAYERS = settings.sequentialPlayers(20);
const SECONDS = 0;

test(`${PLAYERS} players made, played, stopped and collected one after another`, { skip }, (t) => {
  const result = runChild(path.join(__dirname, 'cases', 'churn.js'), {
    env: { LUMERACK_CASE: JSON.stringify({ players: PLAYERS, seconds: SECONDS }) },
    timeoutMs: 60 * 60_000,
  });
  const report = lastJsonLine(result.stdout);
  const output = `exit ${result.status} signal ${result.signal}\n${result.stdout}\n${result.stderr}`;
  assert.ok(report !== null && report.hung === undefined, `the JavaScript thread hung: ${output}`);
  assert.equal(result.status, 0, output);
  t.diagnostic(`longest hold ${JSON.stringify(report.longestHold)}; threads ${report.threads[0]} after the first, ${report.settled.threads} at the end`);
  assert.ok(report.settled.threads <= report.threads[0], `threads flat: ${report.threads.join(' ')} then ${report.settled.threads}`);
  assert.equal(report.settled.windows, 0, 'every video window destroyed');
});
