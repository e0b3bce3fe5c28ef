'use strict';
// The desktop window (GetDesktopWindow()) as the host, with the real
// libmpv-2.dll playing into the child that attach makes in it: a host like
// any other. The test pattern shows on the screen over the rectangle, and
// collecting the player destroys the child, while the desktop lives on.
const test = require('node:test');
const assert = require('node:assert/strict');
const { runPassingCase } = require('../support/libmpv-win32');

// Fewer distinct colours than this over the rectangle is not the test pattern.
const PATTERN_COLOURS = 100;

test('a player on the desktop window plays there and is collected with its child window', (t) => {
  const { report } = runPassingCase(`
    const { waitFor } = require(process.env.TESTKIT + '/playback');
    const { collectUntil } = require(process.env.TESTKIT + '/gc');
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
        return n >= ${PATTERN_COLOURS} && n;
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
  `);
  t.diagnostic(JSON.stringify(report));
  assert.deepEqual(
    [report.attached, report.parent, report.geometry, report.libmpvWindow],
    [true, true, { x: 40, y: 30, width: 320, height: 240 }, 1],
    'a child of the desktop over the rectangle, with libmpv\'s window inside',
  );
  assert.ok(report.shown >= PATTERN_COLOURS, `${report.shown} colours over the rectangle`);
  assert.deepEqual([report.gone, report.desktopExists], [true, true], 'the child went with the player; the desktop stays');
});
