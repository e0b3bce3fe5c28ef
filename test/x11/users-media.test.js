'use strict';
// What users' files and streams bring, played with Debian's libmpv through
// the add-on: the table of testkit/users-media.js, which the Windows DLL
// plays too (test/win32-real/users-media.test.js). Each table runs in a
// process of its own, one player loading each row in turn.
const test = require('node:test');
const assert = require('node:assert/strict');
const host = require('../../testkit/host-window');
const media = require('../../testkit/users-media');
const { ensureMedia } = require('../../scripts/lib/libmpv-win-dll');
const { runChild } = require('../support/child');

const { CASES, SPDIF_BY_APP_CASES, checkCases } = media;
const skip = host.displaySkip();

// The player as the add-on sets it up (gpu-sw for Xvfb, ao=null), one
// process for each row (see playCase), serving the media folder on
// 127.0.0.1 for the network rows.
function playTable(table) {
  const results = {};
  for (const label of Object.keys(media[table])) {
    const result = runChild(`
      const { MpvPlayer } = require(process.env.TESTKIT + '/addon').load();
      const { attachedPlayer, waitFor } = require(process.env.TESTKIT + '/playback');
      const media = require(process.env.TESTKIT + '/users-media');
      (async () => {
        const { player } = attachedPlayer(MpvPlayer);
        const dir = ${JSON.stringify(ensureMedia())};
        const served = await media.serveMedia(dir);
        console.log(JSON.stringify(await media.playCase(player, media[${JSON.stringify(table)}], ${JSON.stringify(label)}, { dir, base: served.base, waitFor })));
        process.exit(0);
      })();
    `, { timeoutMs: 90_000 });
    results[label] = result.status === 0 ? JSON.parse(result.stdout.split('\n').pop()) : { error: `exit ${result.status} ${result.signal}\n${result.stdout}\n${result.stderr}` };
  }
  return results;
}

test('the kinds of file and stream users bring play, each decoded', { skip }, (t) => {
  const results = playTable('CASES');
  t.diagnostic(JSON.stringify(results));
  checkCases(CASES, results, assert);
});

test('AC-3 and DTS go out as S/PDIF where the app sets audio-spdif and the output takes them', { skip }, (t) => {
  const results = playTable('SPDIF_BY_APP_CASES');
  t.diagnostic(JSON.stringify(results));
  checkCases(SPDIF_BY_APP_CASES, results, assert);
});
