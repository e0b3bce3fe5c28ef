'use strict';
// The project's own code: a host window of HOST_COLOUR, a player attached
// to it, CLIP loaded; reports what it saw once time-pos has moved on a
// second from its first reading, or once it gives up.
const { MpvPlayer } = require(process.env.PACKAGE);
const { waitFor, attachedPlayer } = require('../../../testkit/playback');
const modules = require('../../../testkit/modules_win32');
const host = require('../../../testkit/host-window');
const clip = process.env.CLIP;
(async () => {
  const report = {};
  try {
    const { player, attached } = attachedPlayer(MpvPlayer, { host: { width: 320, height: 240, colour: Number(process.env.HOST_COLOUR) } });
    report.attached = attached;
    report.addon = Object.keys(require.cache).filter((file) => file.endsWith('lumerack_mpv.node'));
    report.libmpv = modules.moduleFileName('libmpv-2.dll');
    report.loadfile = player.command('loadfile', clip);
    const readTime = () => {
      host.sync();  // the host's thread takes its messages, as an app's would
      const value = player.getProperty('time-pos');
      return value === null ? undefined : Number(value);
    };
    const started = Date.now();
    const first = await waitFor(readTime, { what: 'a first time-pos', deadlineMs: 60_000 });
    // A second of the clip played on from the first reading: frames
    // keep coming, not just the first one.
    const later = await waitFor(() => { const t = readTime(); return t !== undefined && t >= first + 1 && t; }, { what: 'time-pos to advance', deadlineMs: 30_000 });
    Object.assign(report, {
      timePos: [first, later],
      wallSeconds: (Date.now() - started) / 1000,
      path: player.getProperty('path'),
      videoSize: [player.getProperty('width'), player.getProperty('height')],
      vo: player.getProperty('current-vo'),
      gpuApi: player.getProperty('gpu-api'),
    });
  } catch (error) {
    report.error = error.stack;
  }
  console.log(JSON.stringify(report));
  process.exit(0);
})();
