'use strict';
// mpv-side key bindings with the real libmpv (the recipe is in
// support/bindings.js): a binding that only sets a property wakes no client,
// so onEvent is not called for it; one that also sends a script-message does
// (every client gets the message), and onEvent then reads what the binding
// wrote.
const test = require('node:test');
const assert = require('node:assert/strict');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { waitFor } = require('../../testkit/playback');
const { xdotool, moveTo } = require('../support/pointer');
const { collect } = require('../../testkit/gc');
const { versionOf, recipeFor, WAKE, quiet } = require('../support/bindings');

const { MpvPlayer } = addon.load();
const skip = host.displaySkip();
test.after(() => collect());

// A player attached to a host window over its whole area, idle; every
// onEvent records what the recipe reads at that moment.
function bindingPlayer() {
  const hostId = host.create(320, 240);
  const reads = [];
  let recipe = null;
  const player = new MpvPlayer({
    onEvent() {
      if (recipe) reads.push(recipe.read(player));
    },
  });
  assert.equal(player.attach(host.handle(hostId), 0, 0, 320, 240), true);
  player.setProperty('ao', 'null');
  player.setProperty('gpu-sw', 'yes');
  const version = versionOf(player.getProperty('mpv-version'));
  assert.ok(version, `mpv-version: ${player.getProperty('mpv-version')}`);
  recipe = recipeFor(version);
  return { player, hostId, recipe, reads };
}

test('keypress: the binding\'s script-message wakes onEvent, which reads what the binding wrote', { skip }, async (t) => {
  const { player, recipe, reads } = bindingPlayer();
  const keys = { x: 'pressed-x', y: 'pressed-y', SPACE: 'pressed-space' };
  for (const [key, value] of Object.entries(keys)) assert.equal(player.command('keybind', key, `${recipe.write(value)}; ${WAKE}`), 0);
  await quiet(reads);
  for (const [key, value] of Object.entries(keys)) {
    reads.length = 0;
    assert.equal(player.command('keypress', key), 0);
    await waitFor(() => reads.includes(value), { what: `onEvent reading ${value}` });
    await quiet(reads);
    t.diagnostic(`${recipe.form}: keypress ${key}: ${reads.length} onEvent call(s), reading ${JSON.stringify(reads)}`);
    assert.equal(reads.at(-1), value, `${key}: the last onEvent reads the binding's value`);
  }
});

// Input that libmpv itself takes, not a command of the app's (whose reply
// wakes onEvent on its own): a click over the video, with input-cursor
// turned back on so that libmpv's window takes the mouse.
test('a click that libmpv takes: a binding that only sets a property wakes nothing, the recipe\'s does', { skip }, async (t) => {
  const cases = {
    'set only': { message: false, calls: (n) => n === 0 },
    'set, then script-message': { message: true, calls: (n) => n >= 1 },
  };
  for (const [label, { message, calls }] of Object.entries(cases)) {
    const { player, hostId, recipe, reads } = bindingPlayer();
    player.setProperty('input-cursor', 'yes');
    player.command('loadfile', 'av://lavfi:color=c=blue:s=320x240:r=25:d=60');
    await waitFor(() => Number(player.getProperty('time-pos')) > 0.2, { what: 'playback' });
    player.setProperty('pause', 'yes');
    assert.equal(player.command('keybind', 'MBTN_LEFT', message ? `${recipe.write('clicked')}; ${WAKE}` : recipe.write('clicked')), 0);
    await quiet(reads);
    reads.length = 0;
    const origin = host.geometry(hostId);
    moveTo(origin.x + 160, origin.y + 120);
    xdotool('click', 1);
    await waitFor(() => recipe.read(player) === 'clicked', { what: 'the binding to run' });
    // The script-message's onEvent comes after the binding has run: the
    // case that expects it waits for it, the other counts what came.
    if (message) await waitFor(() => reads.includes('clicked'), { what: "onEvent reading the binding's value" });
    await quiet(reads);
    t.diagnostic(`${label}: ${reads.length} onEvent call(s) for the click`);
    assert.ok(calls(reads.length), `${label}: ${reads.length} onEvent call(s)`);
    if (message) assert.equal(reads.at(-1), 'clicked');
    player.command('stop');
    await waitFor(() => player.getProperty('current-vo') === null, { what: 'the video output to close' });
  }
});
