'use strict';
// The bindings recipe (test/support/bindings.js) with the real
// libmpv-2.dll, mpv 0.40: the user-data form, which libmpv 0.35 on the Linux
// side cannot show. keypress of a bound key, then onEvent reads what the
// binding wrote.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runPassingCase } = require('../support/libmpv-win32');

const KEYPRESS = `
  const { waitFor } = require(process.env.TESTKIT + '/playback');
  const { versionOf, recipeFor, WAKE, quiet } = require(process.env.SUPPORT + '/bindings');
  (async () => {
    const hostId = real.hostWindow(320, 240);
    const reads = [];
    let recipe = null;
    const player = new MpvPlayer({ onEvent() { if (recipe) reads.push(recipe.read(player)); } });
    const attached = player.attach(host.handle(hostId), 0, 0, 320, 240);
    const version = player.getProperty('mpv-version');
    recipe = recipeFor(versionOf(version));
    const bound = player.command('keybind', 'x', recipe.write('pressed-x') + '; ' + WAKE);
    await quiet(reads);
    reads.length = 0;
    const pressed = player.command('keypress', 'x');
    await waitFor(() => reads.includes('pressed-x'), { what: 'onEvent reading the value', deadlineMs: 10_000 }).catch(() => {});
    await quiet(reads);
    report({ attached, version, form: recipe.form, bound, pressed, reads });
    process.exit(0);
  })();
`;

test('keypress of a bound key: onEvent reads what the binding wrote under user-data', (t) => {
  const { report } = runPassingCase(KEYPRESS);
  t.diagnostic(JSON.stringify(report));
  assert.deepEqual([report.attached, report.bound, report.pressed], [true, 0, 0]);
  assert.equal(report.form, 'user-data', `${report.version} takes user-data`);
  assert.ok(report.reads.length >= 1, 'onEvent was called');
  assert.equal(report.reads.at(-1), 'pressed-x');
});
