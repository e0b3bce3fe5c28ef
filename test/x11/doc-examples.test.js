'use strict';
// The examples in the README and docs/ run: every JavaScript block runs
// under Node with the real add-on, a host window on the test display and a
// real clip, and an error fails it, or the block says above it why it
// cannot run here (CONTRIBUTING.md has the convention). The Electron
// example's player code is examples/electron/player.js, driven here in a
// stand-in window: only main.js's few Electron lines go untested.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const host = require('../../testkit/host-window');
const { makeMedia } = require('../../testkit/playback');
const { root } = require('../../testkit/paths');
const { javascriptBlocks, documentationPages } = require('../support/doc-blocks');

const skip = host.displaySkip();
const RUNNER = path.join(__dirname, '..', 'support', 'example-runner.js');
const EXAMPLES_PATH = path.join(__dirname, '..', 'support', 'examples-path');
// The clip the examples play; the test puts a clip of its own in its place.
const EXAMPLE_CLIP = '/videos/clip.mp4';

// Runs `script` under example-runner.js in a process of its own.
function runExample(script, args = []) {
  const result = spawnSync(process.execPath, ['--force-node-api-uncaught-exceptions-policy=true', RUNNER, script, ...args], {
    encoding: 'utf8',
    timeout: 90_000,
    env: { ...process.env, NODE_PATH: EXAMPLES_PATH },
  });
  return { status: result.status, signal: result.signal, stdout: (result.stdout ?? '').trim(), stderr: result.stderr ?? '' };
}

const output = ({ status, signal, stdout, stderr }) => `status ${status}, signal ${signal}\n--- stdout\n${stdout}\n--- stderr\n${stderr}`;

let media;
test.before(() => {
  if (skip) return;
  media = makeMedia([
    { name: 'clip.mp4', args: ['-f', 'lavfi', '-i', 'testsrc2=s=320x180:r=25:d=2', '-f', 'lavfi', '-i', 'sine=d=2', '-c:v', 'libx264', '-pix_fmt', 'yuv420p', '-c:a', 'aac', '-shortest'] },
  ]);
});
test.after(() => media?.remove());

test('every JavaScript block of the README and docs/ runs, or says why it cannot run here', { skip }, async (t) => {
  for (const page of documentationPages(root)) {
    const blocks = javascriptBlocks(fs.readFileSync(path.join(root, page), 'utf8'));
    for (const block of blocks) {
      const where = `${page}:${block.line}`;
      if (!block.runnable) {
        await t.test(`${where} is not runnable here: ${block.reason || '(no reason given)'}`, () => {
          assert.notEqual(block.reason, '', `${where}: a "not runnable here" marker needs its reason after a colon`);
        });
        continue;
      }
      await t.test(`${where} runs`, () => {
        const script = path.join(media.dir, `${page.replace(/\W/g, '-')}-${block.line}.js`);
        fs.writeFileSync(script, block.code.replaceAll(EXAMPLE_CLIP, media.files[0]));
        const result = runExample(script);
        assert.equal(result.status, 0, `${where}:\n${output(result)}`);
      });
    }
  }
});

test('an example that says in a comment why it needs no force-window=yes runs', { skip }, () => {
  const script = path.join(media.dir, 'explained-force-window.js');
  fs.writeFileSync(script, "// No force-window here: this player only ever plays one file, and is never stopped.\nnew MpvPlayer({ onEvent() {} }).attach(handle);\n");
  const result = runExample(script);
  assert.equal(result.status, 0, output(result));
});

test('an example fails when it throws, when its onEvent throws, when its attach returns false, or when it attaches without force-window=yes first', { skip }, async (t) => {
  const cases = {
    'an error at the top level': { code: "require('lumerack-mpv').NoSuchExport.call();\n", error: /TypeError/ },
    'an onEvent that throws': {
      code: "const p = new MpvPlayer({ onEvent() { throw new Error('thrown in onEvent'); } });\np.setProperty('force-window', 'yes');\np.attach(handle);\n",
      error: /thrown in onEvent/,
    },
    'a handle that names no window': { code: "const p = new MpvPlayer({ onEvent() {} });\np.setProperty('force-window', 'yes');\np.attach(Buffer.alloc(4));\n", error: /player 1: attach returned false/ },
    'an attach without force-window=yes before it': {
      code: "const p = new MpvPlayer({ onEvent() {} });\np.attach(handle);\np.setProperty('force-window', 'yes');\n",
      error: /player 1: attached without force-window=yes set before attach/,
    },
  };
  for (const [label, { code, error }] of Object.entries(cases)) {
    await t.test(label, () => {
      const script = path.join(media.dir, `failing-${label.replace(/\W/g, '-')}.js`);
      fs.writeFileSync(script, code);
      const result = runExample(script);
      assert.notEqual(result.status, 0, output(result));
      assert.match(result.stderr, error, output(result));
    });
  }
});

test("the Electron example's player follows its window in device pixels, tells the page the file ended, plays the next file unpaused, and gives the audio device back before the window goes", { skip }, () => {
  const result = runExample(path.join(__dirname, '..', 'support', 'electron-player-case.js'), [media.files[0]]);
  assert.equal(result.status, 0, output(result));
  const seen = JSON.parse(result.stdout.split('\n').at(-1));
  // 320 x 180 DIP at scale 2, then 400 x 225 at 2, then at 1.5 (337.5 rounds up).
  assert.deepEqual(seen.attached, [{ x: 0, y: 0, width: 640, height: 360 }]);
  assert.deepEqual(seen.afterResize, [{ x: 0, y: 0, width: 800, height: 450 }]);
  assert.deepEqual(seen.afterScaleChange, [{ x: 0, y: 0, width: 600, height: 338 }]);
  assert.match(seen.firstPosition, /^\d+\.\d+$/, 'onEvent sends the position to the page');
  assert.equal(seen.voWhilePlaying, 'gpu-next');
  // keep-open holds the file at its end, paused: the page is told once.
  assert.deepEqual(seen.atTheEnd, { eof: 'yes', pause: 'yes', vo: 'gpu-next', endedSent: 1 });
  // play() loads the next file and unpauses: it plays to its own end.
  assert.deepEqual(seen.nextFile, { pause: 'no' });
  // The first close is put off until 'stop' has given the audio device back;
  // force-window keeps the video output, so no read waits on its closing.
  // The example closes the window itself then.
  assert.deepEqual(seen.rightAfterClose, { destroyed: false });
  assert.deepEqual(seen.whenTheWindowWent, { vo: 'gpu-next', ao: null, closeCalls: 2 });
  assert.equal(seen.displayListenersLeft, 0, "'closed' removes the screen listener");
});

test("the Electron example's page shows the position, puts the video over its element in device pixels as layout and scale change, and its rubbish moves nothing", { skip }, () => {
  const result = runExample(path.join(__dirname, '..', 'support', 'electron-page-case.js'), [media.files[0]]);
  assert.equal(result.status, 0, output(result));
  const seen = JSON.parse(result.stdout.split('\n').at(-1));
  // 400 x 300 DIP at scale 2 until the page speaks.
  assert.deepEqual(seen.beforeThePage, [{ x: 0, y: 0, width: 800, height: 600 }]);
  // The element at 40, 20 to 360, 200 CSS pixels, at a ratio of 2.
  assert.deepEqual(seen.firstArea, [{ x: 80, y: 40, width: 640, height: 360 }]);
  assert.match(seen.position, /^\d+\.\d s$/);
  // At 10, 10 to 210, 122.5; then at a ratio of 1.5 (edges rounded).
  assert.deepEqual(seen.afterLayout, [{ x: 20, y: 20, width: 400, height: 225 }]);
  assert.deepEqual(seen.afterScale, [{ x: 15, y: 15, width: 300, height: 169 }]);
  assert.deepEqual(seen.afterWindowResize, seen.afterScale, "the window's resize keeps the page's rectangle");
  assert.deepEqual(seen.afterRubbish, seen.afterScale, 'what is not a rectangle of numbers moves nothing');
  assert.equal(seen.atTheEnd, 'ended');
});

// Each page shows these files of the Electron example as they stand, from
// their first line of code (the files' own opening comments say what the
// page says in prose) to their last but a module.exports.
const SHOWN_FILES = {
  'README.md': ['player.js'],
  'docs/electron.md': ['main.js', 'preload.js', 'page.js'],
};

const shownPart = (source) => source.replace(/^(\/\/.*\n)+/, '').replace(/\nmodule\.exports = .*;\n*$/, '').trimEnd();

test('the README and docs/electron.md show the Electron example\'s files line for line', () => {
  for (const [page, files] of Object.entries(SHOWN_FILES)) {
    const blocks = javascriptBlocks(fs.readFileSync(path.join(root, page), 'utf8')).map((block) => block.code.trimEnd());
    for (const file of files) {
      const shown = shownPart(fs.readFileSync(path.join(root, 'examples', 'electron', file), 'utf8'));
      assert.equal(blocks.filter((block) => block === shown).length, 1, `${page} shows examples/electron/${file} once, as it stands`);
    }
  }
});
