'use strict';
// keypress of a key bound to the bindings recipe's write and wake-up, with
// onEvent reading the value after each call: what it read.
const { MpvPlayer, real, host, report } = require('../../support/real-case');
const { waitFor } = require('../../../testkit/playback');
const { versionOf, recipeFor, WAKE, quiet } = require('../../support/bindings');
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
