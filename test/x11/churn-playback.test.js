'use strict';
// Churn against the real libmpv: players attached to real windows, playing
// a short generated clip, dropped with commands and their events still in
// flight and collected, batch after batch. Under AddressSanitizer (npm run
// test:asan, test:churn) a notification that reached a freed player would
// be reported; here every handle must be terminated (its core thread gone)
// and every video window destroyed.
//
// LUMERACK_CHURN_PLAYERS sets how many (npm run test:churn: 1,000).
const test = require('node:test');
const assert = require('node:assert/strict');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { waitFor } = require('../../testkit/playback');
const { collectUntil } = require('../../testkit/gc');
const { mpvCoreThreads } = require('../../testkit/proc');
const { settings } = require('../../testkit/paths');

const { MpvPlayer } = addon.load();
const skip = host.displaySkip();

const PLAYERS = settings.churnPlayers(10);
const BATCH = 5;
const CLIP = 'av://lavfi:color=c=0x2040ff:s=64x48:r=25:d=2';

// onEvent calls by player number. Module-level: the handler must not keep
// its player alive.
const onEventCalls = [];
const handlerFor = (n) => () => { onEventCalls[n] = (onEventCalls[n] ?? 0) + 1; };

function playingPlayer(n, hostId, slot) {
  const player = new MpvPlayer({ onEvent: handlerFor(n) });
  assert.equal(player.attach(host.handle(hostId), slot * 70, 0, 64, 48), true);
  // Xvfb has only software OpenGL, and a test machine no sound card.
  player.setProperty('gpu-sw', 'yes');
  player.setProperty('ao', 'null');
  assert.equal(player.command('loadfile', CLIP), 0);
  return player;
}

// One batch: players start playing; once each has shown a frame, commands
// go out whose replies and events are still on their way when the players
// are dropped.
async function playAndDrop(first, hostId, threadsBefore) {
  let players = Array.from({ length: BATCH }, (_, slot) => playingPlayer(first + slot, hostId, slot));
  for (const player of players) {
    await waitFor(() => Number(player.getProperty('time-pos')) > 0, { what: 'playback' });
  }
  // Else the wait for the handles to go, below, would prove nothing.
  assert.equal(mpvCoreThreads(), threadsBefore + BATCH, `batch at ${first}: every playing player's core thread is counted`);
  for (const player of players) {
    player.command('seek', '0.5', 'absolute');
    player.command('cycle', 'pause');
    player.command('loadfile', CLIP, 'append');
  }
  players = null;
}

test(`${PLAYERS} playing players dropped with events in flight and collected`, { skip, timeout: 60 * 60_000 }, async (t) => {
  const threadsBefore = mpvCoreThreads();
  const started = Date.now();
  for (let first = 0; first < PLAYERS; first += BATCH) {
    const hostId = host.create(BATCH * 70, 48);
    await playAndDrop(first, hostId, threadsBefore);
    assert.ok(await collectUntil(() => mpvCoreThreads() === threadsBefore, 500), `batch at ${first}: every libmpv handle terminated`);
    host.sync();
    assert.deepEqual(host.children(hostId), [], 'every video window destroyed');
    host.destroy(hostId);
  }
  const played = onEventCalls.filter((count) => count > 0).length;
  assert.equal(played, PLAYERS, 'every player heard from libmpv');
  t.diagnostic(`${PLAYERS} players in ${((Date.now() - started) / 1000).toFixed(1)} s`);
});
