'use strict';
// What users' files and streams bring, played with the real libmpv-2.dll
// under Wine: the table of testkit/users-media.js, which Debian's libmpv
// plays too (test/x11/users-media.test.js). Each row plays in a node.exe of
// its own. The clips were made on the Linux side
// (scripts/lib/libmpv-win-dll.js); the row's own process serves the network
// rows on 127.0.0.1. Over the add-on's own options only ao=null, set after
// attach: it takes any format, compressed audio too.
const test = require('node:test');
const assert = require('node:assert/strict');
const media = require('../../testkit/users-media');
const { runCase, childOutput } = require('../support/libmpv-win32');

const { CASES, SPDIF_CASES, checkCases } = media;

// Each row in a node.exe of its own (see playCase); a row that fails
// reports it, and the others go on.
function playTable(table) {
  const results = {};
  for (const label of Object.keys(media[table])) {
    const result = runCase(`
      (async () => {
        const path = require('node:path');
        const media = require(process.env.TESTKIT + '/users-media');
        const { waitFor } = require(process.env.TESTKIT + '/playback');
        const player = new MpvPlayer({ onEvent() {} });
        player.attach(host.handle(real.hostWindow(320, 240)), 0, 0, 320, 240);
        player.setProperty('ao', 'null');
        const dir = path.dirname(real.mediaFile('pattern.mp4'));
        const served = await media.serveMedia(dir);
        report(await media.playCase(player, media[${JSON.stringify(table)}], ${JSON.stringify(label)}, { dir, base: served.base, waitFor }));
        process.exit(0);
      })();
    `, { timeoutMs: 90_000 });
    results[label] = result.status === 0 && result.report ? result.report : { error: childOutput(result) };
  }
  return results;
}

test('the kinds of file and stream users bring play, each decoded', (t) => {
  const results = playTable('CASES');
  t.diagnostic(JSON.stringify(results));
  checkCases(CASES, results, assert);
});

test('AC-3 and DTS go out as S/PDIF with the add-on\'s audio-spdif and an output that takes them', (t) => {
  const results = playTable('SPDIF_CASES');
  t.diagnostic(JSON.stringify(results));
  checkCases(SPDIF_CASES, results, assert);
});
