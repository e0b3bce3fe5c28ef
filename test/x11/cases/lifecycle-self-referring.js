'use strict';
// A player whose onEvent refers to it, made in a plain function and held
// until onEvent has answered, then dropped: the process can only end once
// the collector has destroyed it. Reports from the 'exit' event.
const { MpvPlayer } = require('../../../testkit/addon').load();
const host = require('../../../testkit/host-window');
const { mpvCoreThreads } = require('../../../testkit/proc');
const hostId = host.create(160, 120);
let answered = false;
let coreThreadsWhileAlive = null;
function open() {
  const player = new MpvPlayer({ onEvent() {
    if (answered || player.getProperty('idle-active') !== 'yes') return;
    answered = true;
    coreThreadsWhileAlive = mpvCoreThreads();
  } });
  if (!player.attach(host.handle(hostId), 0, 0, 100, 100)) throw new Error('attach failed');
  return player;
}
const held = { player: open() };
const waiting = setInterval(() => {
  if (!answered) return;
  clearInterval(waiting);
  held.player = null;
  setInterval(gc, 20).unref();
}, 10);
process.on('exit', (code) => {
  host.sync();
  console.log(JSON.stringify({ code, answered, coreThreadsWhileAlive, coreThreads: mpvCoreThreads(), windows: host.children(hostId).length }));
});
