'use strict';
// A player playing on the desktop window until PATTERN_COLOURS colours show
// over its rectangle, then collected: where its child window was, and
// whether it went with the player.
const { MpvPlayer, real, host, report } = require('../../support/real-case');
const { waitFor } = require('../../../testkit/playback');
const { collectUntil } = require('../../../testkit/gc');
const desktop = host.root();
const rect = { x: 40, y: 30, width: 320, height: 240 };
const slots = [];
let child;
function start() {
  const started = real.startPlayer(MpvPlayer, desktop, rect);
  slots[0] = started.player;
  child = Number(started.player.getProperty('wid'));
  return started.attached;
}
const colours = (image) => {
  const seen = new Set();
  for (let y = 2; y < image.height - 2; y++) for (let x = 2; x < image.width - 2; x++) seen.add(host.pixelAt(image, x, y));
  return seen.size;
};
(async () => {
  const attached = start();
  await real.playing(slots[0]);
  const shown = await waitFor(() => {
    host.sync();
    const n = colours(host.pixels(desktop, rect.x, rect.y, rect.width, rect.height));
    return n >= Number(process.env.PATTERN_COLOURS) && n;
  }, { what: 'the test pattern over the rectangle' });
  const before = {
    attached,
    parent: host.win32.parentOf(child) === desktop,
    geometry: host.geometry(child),
    libmpvWindow: host.children(child).length,
    shown,
  };
  slots[0] = null;
  const dropped = Date.now();
  const gone = await collectUntil(() => !host.exists(child), 200);
  report({ ...before, gone, goneMs: Date.now() - dropped, desktopExists: host.exists(desktop) });
  process.exit(0);
})();
