'use strict';
// How runCase reads a case's end. It runs a case again when Wine's X11
// driver ended its process (status 1 without Node's 'exit' event, before
// the case's report: how Xlib's default error handler ends a process) and
// never otherwise; and a status of 0 counts only with the exit line that
// Node's 'exit' event prints, since Wine can report 0 for a process that
// did not end well.
// process.reallyExit() stands in for an end from below Node: it skips the
// 'exit' event.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { runCase } = require('../support/libmpv-win32');

test('a case is run again only when its process ended below Node with status 1, and a 0 below Node is no pass', (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'run-case-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  // Each case counts its runs in a file of its own; `end(run)` ends run n.
  const cases = {
    'ended below Node every time': { end: 'process.reallyExit(1)', status: 1, runs: 3 },
    'ended below Node once, then cleanly': { end: 'run === 1 ? process.reallyExit(1) : report({ run })', status: 0, runs: 2 },
    'ended below Node with another status': { end: 'process.reallyExit(2)', status: 2, runs: 1 },
    'reported, then ended below Node with status 1': { end: 'report({ run }); process.reallyExit(1)', status: 1, runs: 1 },
    'process.exit(1)': { end: 'process.exit(1)', status: 1, runs: 1 },
    'an uncaught exception': { end: 'throw new Error("unhandled")', status: 1, runs: 1 },
    'ended below Node with status 0': { end: 'process.reallyExit(0)', status: null, runs: 1 },
    'process.exitCode set, the event loop done': { end: 'process.exitCode = 3', status: 3, runs: 1 },
  };
  for (const [label, { end, status, runs }] of Object.entries(cases)) {
    const counter = path.join(scratch, `${Object.keys(cases).indexOf(label)}.txt`);
    const result = runCase(`
      const fs = require('node:fs');
      const counter = ${JSON.stringify(counter)};
      const run = (fs.existsSync(counter) ? Number(fs.readFileSync(counter, 'utf8')) : 0) + 1;
      fs.writeFileSync(counter, String(run));
      ${end};
    `, { messageLoop: false });
    assert.equal(result.status, status, `${label}: ${result.stderr}`);
    assert.equal(Number(fs.readFileSync(counter, 'utf8')), runs, `${label}: runs`);
    assert.equal(result.wineX11Ends, runs - 1, `${label}: runs ended by Wine's X11 driver`);
  }
});
