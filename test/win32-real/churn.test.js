'use strict';
// Players made, played and collected one after another in one Windows
// process, as an app that makes a player per file or per view does: the
// JavaScript thread never hangs, and the threads and windows that each
// player brings go with it. The case and its watchdog: support/churn-case.js.
const test = require('node:test');
const assert = require('node:assert/strict');
const { caseFile, runCase, childOutput } = require('../support/libmpv-win32');
const { settings } = require('../../testkit/paths');

// Past 64, where Wine's RPC server stopped answering drop targets, several
// times over.
const PLAYERS = settings.sequentialPlayers(300);
const SECONDS = 0;

test(`${PLAYERS} players made, played, stopped and collected one after another`, (t) => {
  const result = runCase(caseFile(__dirname, 'churn'), {
    env: { LUMERACK_CASE: JSON.stringify({ players: PLAYERS, seconds: SECONDS, options: {} }) },
    timeoutMs: 60 * 60_000,
  });
  const { report } = result;
  assert.ok(report !== null && report.hung === undefined, `the JavaScript thread hung: ${childOutput(result)}`);
  assert.equal(result.status, 0, childOutput(result));
  t.diagnostic(`${PLAYERS} players in ${result.ms} ms; longest hold ${JSON.stringify(report.longestHold)}`);
  t.diagnostic(`threads ${report.threads[0]} after the first, ${report.settled.threads} at the end; windows ${report.windows[0]}, ${report.settled.windows}`);
  assert.ok(report.settled.threads <= report.threads[0], `threads flat: ${report.threads.join(' ')} then ${report.settled.threads}`);
  assert.ok(report.settled.windows <= report.windows[0], `windows flat: ${report.windows.join(' ')} then ${report.settled.windows}`);
});
