'use strict';
// The app's code: the package (PACKAGE) required, a player attached to a
// host window and CLIP played, the screen over it saved to SCREENSHOT
// (win32-companion.test.js says what it reports).
const ms = (since) => Number(process.hrtime.bigint() - since) / 1e6;
const report = {};
(async () => {
  try {
    const modules = require('../../../testkit/modules_win32');
    const host = require('../../../testkit/host-window');
    const real = require('../../support/libmpv-win32');
    const { waitFor } = require('../../../testkit/playback');
    const hostId = real.hostWindow(320, 240);
    const rect = { x: 0, y: 0, width: 320, height: 240 };
    const requiring = process.hrtime.bigint();
    const { MpvPlayer } = require(process.env.PACKAGE);
    report.requireMs = ms(requiring);
    const player = new MpvPlayer({ onEvent() {} });
    const attaching = process.hrtime.bigint();
    report.attached = player.attach(host.handle(hostId), 0, 0, 320, 240);
    report.attachMs = ms(attaching);
    report.toAttachMs = ms(requiring);
    report.libmpv = modules.moduleFileName('libmpv-2.dll');
    player.setProperty('gpu-sw', 'yes');
    player.setProperty('ao', 'null');
    report.mpvVersion = player.getProperty('mpv-version');
    report.loadfile = player.command('loadfile', process.env.CLIP);
    const readTime = () => { host.sync(); const t = player.getProperty('time-pos'); return t === null ? undefined : Number(t); };
    const first = await waitFor(readTime, { what: 'a first time-pos', deadlineMs: 60_000 });
    const later = await waitFor(() => { const t = readTime(); return t !== undefined && t >= first + 1 && t; }, { what: 'time-pos to advance', deadlineMs: 30_000 });
    // What the screen shows once a second of the clip has played.
    const shown = await real.videoOver(hostId, rect, { deadlineMs: 30_000 });
    require('node:fs').writeFileSync(process.env.SCREENSHOT, require('../../../demo/png').encodePng(shown.image.width, shown.image.height, shown.image.data));
    Object.assign(report, {
      timePos: [first, later],
      colours: shown.colours,
      vo: player.getProperty('current-vo'),
      gpuApi: player.getProperty('gpu-api'),
      videoSize: [player.getProperty('width'), player.getProperty('height')],
    });
  } catch (error) {
    report.error = error.stack;
  }
  console.log(JSON.stringify(report));
  process.exit(0);
})();
