'use strict';
// The bindings recipe (test/support/bindings.js) with the real
// libmpv-2.dll, mpv 0.40: the user-data form, which libmpv 0.35 on the Linux
// side cannot show. keypress of a bound key, then onEvent reads what the
// binding wrote.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runPassingCase, caseFile } = require('../support/libmpv-win32');

const KEYPRESS = caseFile(__dirname, 'bindings-keypress');

test('keypress of a bound key: onEvent reads what the binding wrote under user-data', (t) => {
  const { report } = runPassingCase(KEYPRESS);
  t.diagnostic(JSON.stringify(report));
  assert.deepEqual([report.attached, report.bound, report.pressed], [true, 0, 0]);
  assert.equal(report.form, 'user-data', `${report.version} takes user-data`);
  assert.ok(report.reads.length >= 1, 'onEvent was called');
  assert.equal(report.reads.at(-1), 'pressed-x');
});
