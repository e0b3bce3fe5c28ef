'use strict';
// playing(): a player playing a test pattern in a host window of its own,
// once frames have been shown.
const { MpvPlayer } = require('../../../testkit/addon').load();
const { attachedPlayer, waitFor } = require('../../../testkit/playback');

async function playing() {
  const session = attachedPlayer(MpvPlayer);
  session.player.command('loadfile', 'av://lavfi:testsrc2=s=320x240:r=25:d=60');
  await waitFor(() => Number(session.player.getProperty('time-pos')) > 0.2, { what: 'playback' });
  return session;
}

module.exports = { playing };
