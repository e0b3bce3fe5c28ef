'use strict';
// The README's first example as an app copies it, then `stop`, with the
// real libmpv-2.dll: the example's own onEvent reads position and duration
// while libmpv closes the file, and nothing waits for good. Under Wine a
// read made while libmpv's video output closed used to hang the app; the
// example sets force-window=yes before attach, which keeps the video
// output, and the DLL's mpv no longer makes the host's thread wait as its
// window goes (the same without force-window shows that).
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { caseFile, mediaFile, runCase, childOutput } = require('../support/libmpv-win32');
const { javascriptBlocks } = require('../support/doc-blocks');
const { root } = require('../../testkit/paths');

// The lines after the example: once its first frame is on screen (it
// starts paused), stop, and read the path at once and on until it has
// gone, as an app that updates its UI right after stop does; then wait
// for the example's own onEvent, which reads as libmpv's events come.
const THEN_STOP = `
module.exports = (async () => {
  const { waitFor } = require(process.env.TESTKIT + '/playback');
  const real = require(process.env.SUPPORT + '/libmpv-win32');
  await real.videoOver(hostId, { x: 0, y: 0, width: 640, height: 360 });
  const stopped = player.command('stop');
  const until = Date.now() + 10000;
  let reads = 0;
  for (; player.getProperty('path') !== null && Date.now() < until; reads++);
  await waitFor(() => player.getProperty('idle-active') === 'yes', { what: 'the player to be idle after stop' });
  return { stopped, idle: player.getProperty('idle-active'), path: player.getProperty('path'), closedAfterReads: reads > 0 };
})();
`;

const FORCE_WINDOW = /^ *player\.setProperty\('force-window', 'yes'\);\n/m;
const blocksOf = (page) => javascriptBlocks(fs.readFileSync(path.join(root, page), 'utf8')).map((block) => block.code);

const VARIANTS = {
  'as written': (code) => code,
  'without its force-window line': (code) => code.replace(FORCE_WINDOW, ''),
};

function runExample(code) {
  return runCase(caseFile(__dirname, 'doc-example'), {
    env: { LUMERACK_CASE: JSON.stringify({ code, clip: mediaFile('pattern.mp4') }) },
    timeoutMs: 60_000,
  });
}

for (const [label, variant] of Object.entries(VARIANTS)) {
  test(`the README's first example ${label}, then stop: the player goes idle and no read hangs`, (t) => {
    const example = blocksOf('README.md')[0];
    assert.match(example, FORCE_WINDOW, 'the example sets force-window=yes before attach');
    const result = runExample(variant(example) + THEN_STOP);
    assert.equal(result.status, 0, childOutput(result));
    t.diagnostic(`${JSON.stringify(result.report)} in ${result.ms} ms`);
    assert.deepEqual(result.report, { stopped: 0, idle: 'yes', path: null, closedAfterReads: true });
  });
}

// The one release of a player that every example uses, as docs/api.md
// gives it: it plays, gives the audio device back, and lets the player go;
// the collector then takes it, its video window with it.
const THEN_COLLECT = `
module.exports = (async () => {
  const { collectUntil } = require(process.env.TESTKIT + '/gc');
  const host = require(process.env.TESTKIT + '/host-window');
  await new Promise((resolve) => setTimeout(resolve, 3000));
  return { collected: await collectUntil(() => host.children(hostId).length === 0, 200) };
})();
`;

test("docs/api.md's release of a player, as written: it plays, gives the devices back and is collected", (t) => {
  const [recipe] = blocksOf('docs/api.md').filter((code) => code.includes('function playerFor('));
  assert.ok(recipe, 'docs/api.md shows playerFor');
  const result = runExample(recipe + THEN_COLLECT);
  assert.equal(result.status, 0, childOutput(result));
  t.diagnostic(`${JSON.stringify(result.report)} in ${result.ms} ms`);
  assert.deepEqual(result.report, { collected: true });
});
