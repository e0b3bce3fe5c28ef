'use strict';
// What users' files and streams bring, played with the real libmpv-2.dll
// under Wine: the table of testkit/users-media.js, which Debian's libmpv
// plays too (test/x11/users-media.test.js). The clips were made on the
// Linux side (scripts/lib/libmpv-win-dll.js); the case's own process serves
// the network rows on 127.0.0.1. Over the add-on's own options only
// ao=null, set after attach: it takes any format, compressed audio too.
const test = require('node:test');
const assert = require('node:assert/strict');
const { CASES, SPDIF_CASES, checkCases } = require('../../testkit/users-media');
const { runPassingCase } = require('../support/libmpv-win32');

function playTable(table) {
  const result = runPassingCase(`
    (async () => {
      const path = require('node:path');
      const media = require(process.env.TESTKIT + '/users-media');
      const { waitFor } = require(process.env.TESTKIT + '/playback');
      const player = new MpvPlayer({ onEvent() {} });
      player.attach(host.handle(real.hostWindow(320, 240)), 0, 0, 320, 240);
      player.setProperty('ao', 'null');
      const dir = path.dirname(real.mediaFile('pattern.mp4'));
      const served = await media.serveMedia(dir);
      const results = await media.playCases(player, media[${JSON.stringify(table)}], { dir, base: served.base, waitFor });
      served.close();
      report(results);
      process.exit(0);
    })();
  `, { timeoutMs: 400_000, label: table });
  return result.report;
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
