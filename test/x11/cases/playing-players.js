'use strict';
// Real libmpv players, for cases where the host goes away around libmpv's
// own threads (core, video output, decoder): playing(n) plays n players, each
// in a host window of its own, and leaves replies and events on their way.
const { MpvPlayer } = require('../../../testkit/addon').load();
const { attachedPlayer, waitFor } = require('../../../testkit/playback');

async function playing(n) {
  const sessions = [];
  for (let i = 0; i < n; i++) {
    const session = attachedPlayer(MpvPlayer, { host: { width: 160, height: 120 }, rect: [0, 0, 80, 60] });
    session.player.command('loadfile', 'av://lavfi:color=c=0x00ff00:s=80x60:r=25:d=30');
    sessions.push(session);
  }
  for (const { player } of sessions) await waitFor(() => Number(player.getProperty('time-pos')) > 0.1, { what: 'playback' });
  // Replies and events on their way while the host ends.
  for (const { player } of sessions) { player.command('seek', '1'); player.command('cycle', 'pause'); }
  return sessions;
}

module.exports = { playing };
