'use strict';
// A player playing on the root window, dropped once it plays: prints where
// its child window was, whether the player was collected and whether the
// child went with it, and ends with status 4.
const { MpvPlayer } = require('../../../testkit/addon').load();
const { waitFor } = require('../../../testkit/playback');
const host = require('../../../testkit/host-window');
const root = host.root();
let child;
const collected = new Promise((resolve) => { globalThis.registry = new FinalizationRegistry(resolve); });
function start() {
  const player = new MpvPlayer({ onEvent() {} });
  const attached = player.attach(host.handle(root), 30, 40, 160, 120);
  player.setProperty('gpu-sw', 'yes');
  player.setProperty('ao', 'null');
  player.command('loadfile', 'av://lavfi:testsrc2=s=160x120:r=25:d=60');
  child = Number(player.getProperty('wid'));
  registry.register(player, 'collected');
  return { player, attached };
}
let session = start();
waitFor(() => Number(session.player.getProperty('time-pos')) > 0.2, { what: 'playback' }).then(async () => {
  const before = { attached: session.attached, onRoot: host.children(root).includes(child), geometry: host.geometry(child) };
  session = null;
  const dropped = Date.now();
  for (let i = 0; i < 20 && host.exists(child); i++) { gc(); await new Promise((r) => setImmediate(r)); }
  const ms = Date.now() - dropped;
  host.sync();
  const outcome = await Promise.race([collected, new Promise((r) => setTimeout(r, 5000, 'not collected'))]);
  console.log(JSON.stringify({ ...before, outcome, childExists: host.exists(child), ms }));
  process.exitCode = 4;
});
