'use strict';
// attach, resize and real playback: the real libmpv drawing into real X11
// windows on the test display.
const test = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { waitFor, attachedPlayer, makeMedia, probe } = require('../../testkit/playback');
const { collect } = require('../../testkit/gc');
const { runChild, caseFile, terminateWorkerOnMessage } = require('../support/child');
const { EMPTY, emptySide } = require('../support/video-sizes');

const { MpvPlayer } = addon.load();
const skip = host.displaySkip();

// Live players keep the process alive: collect them once every test is done.
// onEvent is held strongly, so it must not reach its player: a handler made
// inside a test would share the test's scope, player included.
test.after(() => collect());
const onEvent = () => {};

function onlyChild(hostId) {
  const children = host.children(hostId);
  assert.equal(children.length, 1, 'one child window');
  return children[0];
}

// The style bits that attach gives the child and the host are Win32's: X11
// windows have none. test/win32/child-window.test.js checks them against
// user32 under Wine, test/x11/window-layer.test.js the layer that keeps
// them here.
test('attach makes a visible "Static" child window over the rectangle', { skip }, () => {
  const cases = [
    { rect: [], expected: { x: 0, y: 0, width: 640, height: 480 } },
    { rect: [10, 20], expected: { x: 10, y: 20, width: 640, height: 480 } },
    { rect: [10, 20, 800], expected: { x: 10, y: 20, width: 800, height: 480 } },
    { rect: [10.7, -3.2, 800, 600], expected: { x: 10, y: -3, width: 800, height: 600 } },
  ];
  for (const { rect, expected } of cases) {
    const label = `attach(handle${rect.map((v) => `, ${v}`).join('')})`;
    const { attached, hostId } = attachedPlayer(MpvPlayer, { host: { width: 900, height: 700 }, rect });
    assert.equal(attached, true, label);
    const child = onlyChild(hostId);
    assert.deepEqual(host.geometry(child), expected, label);
    assert.equal(host.windowClass(child), 'Static', label);
    assert.equal(host.mapped(child), true, label);
  }
});

test('a rectangle value that is not a number throws after the work is done', { skip }, () => {
  for (const bad of [undefined, '10', {}]) {
    const hostId = host.create(900, 700);
    const player = new MpvPlayer({ onEvent });
    assert.throws(() => player.attach(host.handle(hostId), bad, 20, 800, 600), TypeError);
    assert.deepEqual(host.geometry(onlyChild(hostId)), { x: 0, y: 20, width: 800, height: 600 });
    assert.equal(player.getProperty('keep-open'), 'yes', 'libmpv was initialised with the fixed options');
  }
});

test('resize moves and sizes the child window', { skip }, () => {
  const { player, hostId } = attachedPlayer(MpvPlayer, { rect: [0, 0, 100, 100] });
  const child = onlyChild(hostId);
  assert.equal(player.resize(30, 40, 200, 150), null);
  assert.deepEqual(host.geometry(child), { x: 30, y: 40, width: 200, height: 150 });
  assert.equal(player.resize(1, 2, 3), null, 'fewer than four values');
  assert.deepEqual(host.geometry(child), { x: 30, y: 40, width: 200, height: 150 }, 'unchanged');
  // A size of 0 or less gives 1.
  player.resize(0, 0, -10, 0);
  assert.deepEqual(host.geometry(child), { x: 0, y: 0, width: 1, height: 1 });
  assert.throws(() => player.resize(5, 'x', 50, 60), TypeError);
  assert.deepEqual(host.geometry(child), { x: 5, y: 0, width: 50, height: 60 }, 'the bad value counted as 0');
});

test('a handle that names no window gives false and leaves the player detached', { skip }, () => {
  const stale = host.create(100, 100);
  host.destroy(stale);
  host.sync();
  const handles = {
    'a destroyed window': host.handle(stale),
    'a null handle': Buffer.alloc(8),
    'a handle beyond 32 bits': Buffer.from([1, 0, 0, 0, 1, 0, 0, 0]),
  };
  for (const [label, handle] of Object.entries(handles)) {
    const player = new MpvPlayer({ onEvent });
    assert.equal(player.attach(handle, 0, 0, 50, 50), false, label);
    assert.equal(player.resize(0, 0, 10, 10), null, label);
    assert.equal(player.getProperty('idle-active'), null, `${label}: libmpv not initialised`);
  }
});

// An option that stops libmpv at start-up makes mpv_initialize fail; libmpv
// aborts the process if the same handle is initialised again.
test('an attach after a failed libmpv start gives false and the process lives', { skip }, () => {
  const result = runChild(caseFile(__dirname, 'video-failed-start'));
  assert.deepEqual([result.status, result.signal, result.stdout], [0, null, 'false false 1'], result.stderr);
});

test('after attach libmpv runs with the fixed options and the child as wid', { skip }, () => {
  const { player, hostId } = attachedPlayer(MpvPlayer);
  const expected = {
    'keep-open': 'yes',
    idle: 'yes',
    osc: 'no',
    vo: 'gpu-next',
    'gpu-context': 'x11egl',
    'audio-spdif': '',
    'audio-exclusive': 'yes',
    'input-cursor': 'no',
    'window-dragging': 'no',
    wid: String(onlyChild(hostId)),
  };
  const actual = Object.fromEntries(Object.keys(expected).map((name) => [name, player.getProperty(name)]));
  assert.deepEqual(actual, expected);
});

// The host is magenta, the clip pure green: once frames arrive, the video
// rectangle is green and the rest of the host still magenta.
const MAGENTA = 0xff00ff;
const GREEN_CLIP = 'av://lavfi:color=c=0x00ff00:s=320x240:r=25:d=60';
const isGreen = (rgb) => ((rgb >> 8) & 0xff) > 180 && (rgb >> 16) < 70 && (rgb & 0xff) < 70;
// Three corners and every pixel across the middle: a picture drawn in
// vertical stripes fails the row.
function probePoints({ x, y, width, height }) {
  const middle = Math.floor(y + height / 2);
  const row = Array.from({ length: width - 4 }, (_, i) => [x + 2 + i, middle]);
  return [[x + 2, y + 2], [x + width - 3, y + height - 3], ...row];
}
const greenIn = (shot, rect) => probePoints(rect).every(([x, y]) => isGreen(host.pixelAt(shot, x, y)));

// Waits for a whole green frame over `rect`; returns the host's pixels.
function greenOver(hostId, rect) {
  return waitFor(() => {
    const shot = host.pixels(hostId, 0, 0, 400, 300);
    return shot && greenIn(shot, rect) && shot;
  }, { what: `green video pixels over ${JSON.stringify(rect)}` });
}

// The tests' own rectangles make the 320 x 240 clip at most 2 times smaller:
// see the next test for why not more.

// Which downscaler draws a picture made smaller is mpv's choice, and its
// defaults changed: mpv 0.35 has correct-downscaling=no, so libplacebo
// samples with the GPU's own filtering; mpv 0.40 has correct-downscaling=yes
// with dscale=hermite, so libplacebo draws it in two separable passes from a
// table of weights. With Mesa's llvmpipe (Debian 13: libplacebo 7.349, Mesa
// 25) those passes draw the picture black or in vertical stripes in most
// runs when it is made between 2 and 3 times smaller (and at times 5), as
// here: the clip is 320 x 240, the window 120 x 90. So this checks what
// libmpv reports it runs, on every version, and that the setting an app can
// choose, correct-downscaling=no, draws the picture whole on every version.
// docs/small-windows.md has the measurements.
test('a picture made 2.67 times smaller: the separable passes run only with correct-downscaling, and without it the picture is whole', { skip }, async (t) => {
  const rect = { x: 0, y: 0, width: 120, height: 90 };
  const passesOf = (player) => JSON.parse(player.getProperty('vo-passes') ?? '{"fresh":[]}').fresh.map((pass) => pass.desc);
  const downscaling = (passes) => passes.filter((desc) => / downscaling \(/.test(desc));
  const setups = [
    { label: "mpv's own defaults", options: {} },
    { label: 'correct-downscaling=no', options: { 'correct-downscaling': 'no' } },
  ];
  for (const { label, options } of setups) {
    const { player, hostId } = attachedPlayer(MpvPlayer, { host: { width: 400, height: 300, colour: MAGENTA }, rect: [rect.x, rect.y, rect.width, rect.height] });
    for (const [name, value] of Object.entries(options)) assert.equal(player.setProperty(name, value), 0, label);
    player.command('loadfile', GREEN_CLIP);
    const passes = await waitFor(() => {
      const list = Number(player.getProperty('time-pos')) > 0.2 && passesOf(player);
      return list && list.length > 0 && list;
    }, { what: `${label}: playback and its render passes` });
    const correct = player.getProperty('correct-downscaling') === 'yes';
    const dscale = player.getProperty('dscale');
    assert.equal(downscaling(passes).length > 0, correct, `${label}: separable downscaling passes exactly when correct-downscaling is on (${passes.join(' | ')})`);
    if (correct) {
      const shot = host.pixels(hostId, 0, 0, 400, 300);
      t.diagnostic(`${label}: correct-downscaling=yes, dscale=${dscale}, ${downscaling(passes).join(' | ')}: the picture ${greenIn(shot, rect) ? 'whole' : 'not whole'} right after playback began`);
    } else {
      await greenOver(hostId, rect);
    }
    player.command('stop');
  }
});

test('video plays inside the child window and nowhere else', { skip }, async () => {
  const rect = { x: 50, y: 40, width: 200, height: 150 };
  const handles = { 'an 8-byte handle': (id) => host.handle(id), 'a 4-byte handle, as Electron gives on Linux': (id) => host.handle(id, 4) };
  for (const [label, handleOf] of Object.entries(handles)) {
    const hostId = host.create(400, 300, 0, MAGENTA);
    const player = new MpvPlayer({ onEvent });
    player.setProperty('gpu-sw', 'yes');
    player.setProperty('ao', 'null');
    assert.equal(player.attach(handleOf(hostId), rect.x, rect.y, rect.width, rect.height), true, label);
    assert.equal(player.command('loadfile', GREEN_CLIP), 0);
    const image = await greenOver(hostId, rect);
    const outside = [[rect.x - 3, rect.y + 10], [rect.x + rect.width + 2, rect.y + 10], [10, 10], [390, 290], [rect.x + 10, rect.y + rect.height + 2]];
    for (const [x, y] of outside) assert.equal(host.pixelAt(image, x, y).toString(16), MAGENTA.toString(16), `${label}: host at ${x},${y}`);
    assert.notEqual(player.getProperty('time-pos'), null);
    player.command('stop');
  }
});

// An app that computes its rectangle before layout passes 0. The window is
// 1 x 1 on that side, the file opens and plays, and the next resize shows
// it. test/win32-real/empty-size.test.js plays the same table under Wine.
test('a size of 0 or less at attach: 1 x 1, the file plays, and a resize shows it', { skip }, async () => {
  const rect = { x: 40, y: 30, width: 160, height: 120 };
  for (const size of EMPTY) {
    const hostId = host.create(400, 300, 0, MAGENTA);
    const player = new MpvPlayer({ onEvent });
    let threw = null;
    try {
      player.attach(host.handle(hostId), 10, 10, size.width, size.height);
    } catch (error) {
      threw = error.name;
    }
    assert.equal(threw, size.throws ? 'TypeError' : null, `${size.label}: attach`);
    player.setProperty('gpu-sw', 'yes');
    player.setProperty('ao', 'null');
    assert.equal(player.command('loadfile', GREEN_CLIP), 0);
    assert.deepEqual(host.geometry(onlyChild(hostId)), { x: 10, y: 10, width: emptySide(size.width), height: emptySide(size.height) }, `${size.label}: the child window`);
    await waitFor(() => Number(player.getProperty('time-pos')) > 0.2, { what: `${size.label}: playback` });
    assert.equal(player.getProperty('idle-active'), 'no', `${size.label}: the file stays loaded`);
    player.resize(rect.x, rect.y, rect.width, rect.height);
    await greenOver(hostId, rect);
    player.command('stop');
  }
});

// libmpv takes "wid" only as its video output starts: a second window
// would be a black rectangle over the host that nothing ever removes.
test('a second attach leaves the windows and the video where they were', { skip }, async () => {
  // 4:3 like the clip, so the frame fills the window without borders.
  const rect = { x: 0, y: 0, width: 160, height: 120 };
  const { player, hostId } = attachedPlayer(MpvPlayer, { host: { width: 400, height: 300, colour: MAGENTA }, rect: [rect.x, rect.y, rect.width, rect.height] });
  player.command('loadfile', GREEN_CLIP);
  await greenOver(hostId, rect);
  const [child] = host.children(hostId);
  const wid = player.getProperty('wid');

  assert.equal(player.attach(host.handle(hostId), 150, 150, 60, 60), false);
  assert.deepEqual(host.children(hostId), [child], 'no second child window');
  assert.deepEqual(host.geometry(child), rect);
  assert.equal(player.getProperty('wid'), wid);
  const image = await greenOver(hostId, rect);
  assert.equal(host.pixelAt(image, 180, 180).toString(16), MAGENTA.toString(16), 'no black window where the second attach asked');

  const moved = { x: 200, y: 100, width: 160, height: 120 };
  player.resize(moved.x, moved.y, moved.width, moved.height);
  await greenOver(hostId, moved);
  player.command('stop');
});

// The advice for a responsive app (docs/responsiveness.md): force-window=yes set before
// attach keeps libmpv's video output, and its window inside ours, through
// stop and an audio-only file, so they are not made again at every file;
// force-window=no and then stop gives the outputs back before the player
// goes. Set before attach, the option must survive the add-on's own.
test('force-window=yes before attach keeps the video output through stop, and force-window=no then stop gives it back', { skip }, async () => {
  const rect = { x: 0, y: 0, width: 160, height: 120 };
  const hostId = host.create(400, 300, 0, MAGENTA);
  const player = new MpvPlayer({ onEvent });
  for (const [name, value] of [['gpu-sw', 'yes'], ['force-window', 'yes']]) player.setProperty(name, value);
  assert.equal(player.attach(host.handle(hostId), rect.x, rect.y, rect.width, rect.height), true);
  player.setProperty('ao', 'null');
  const [child] = host.children(hostId);
  const libmpvWindow = () => host.children(child).length === 1;
  const idle = () => player.getProperty('idle-active') === 'yes';
  await waitFor(() => player.getProperty('current-vo') === 'gpu-next', { what: 'the video output made while idle' });
  assert.ok(libmpvWindow(), "libmpv's window inside the child before any file");

  const steps = [
    ['a video, then stop', () => player.command('loadfile', GREEN_CLIP), () => player.command('stop')],
    ['a file without video, then stop', () => player.command('loadfile', 'av://lavfi:sine=d=60'), () => player.command('stop')],
  ];
  for (const [label, load, stop] of steps) {
    load();
    await waitFor(() => player.getProperty('time-pos') !== null, { what: `${label}: playback` });
    assert.equal(player.getProperty('current-vo'), 'gpu-next', `${label}: the video output while it plays`);
    stop();
    await waitFor(idle, { what: `${label}: idle` });
    assert.equal(player.getProperty('current-vo'), 'gpu-next', `${label}: the video output after stop`);
    assert.ok(libmpvWindow(), `${label}: libmpv's window still inside the child`);
  }

  player.command('loadfile', GREEN_CLIP);
  await greenOver(hostId, rect);
  assert.equal(player.setProperty('force-window', 'no'), 0);
  player.command('stop');
  await waitFor(() => player.getProperty('current-vo') === null && player.getProperty('current-ao') === null, { what: 'both outputs given back' });
  await waitFor(() => !libmpvWindow(), { what: "libmpv's window gone" });
});

test('duration and size of generated files match ffprobe', { skip }, async (t) => {
  const media = makeMedia([
    { name: 'h264.mp4', args: ['-f', 'lavfi', '-i', 'testsrc2=s=320x240:r=25:d=2', '-c:v', 'libx264', '-pix_fmt', 'yuv420p'] },
    { name: 'vp8.webm', args: ['-f', 'lavfi', '-i', 'testsrc2=s=176x144:r=30:d=1.5', '-c:v', 'libvpx'] },
    { name: 'ffv1-with-sound.mkv', args: ['-f', 'lavfi', '-i', 'testsrc2=s=64x48:r=10:d=3', '-f', 'lavfi', '-i', 'sine=d=3', '-c:v', 'ffv1', '-shortest'] },
  ]);
  t.after(media.remove);
  const { player } = attachedPlayer(MpvPlayer);
  player.setProperty('pause', 'yes');
  for (const file of media.files) {
    const expected = probe(file);
    assert.equal(player.command('loadfile', file), 0);
    await waitFor(() => player.getProperty('path') === file && player.getProperty('width'), { what: `${file} to load` });
    const duration = Number(await waitFor(() => player.getProperty('duration'), { what: 'duration' }));
    assert.equal(Number(player.getProperty('width')), expected.width, path.basename(file));
    assert.equal(Number(player.getProperty('height')), expected.height, path.basename(file));
    assert.ok(Math.abs(duration - expected.duration) < 0.05, `${path.basename(file)}: ${duration} vs ${expected.duration}`);
  }
});

test('a playing player can be collected and the host lives on', { skip }, () => {
  const result = runChild(caseFile(__dirname, 'video-collected-while-playing'));
  assert.deepEqual([result.status, result.signal, result.stdout], [0, null, 'alive 0'], result.stderr);
});

test('terminating a worker that holds a playing player leaves the host alive', { skip }, () => {
  const result = terminateWorkerOnMessage(caseFile(__dirname, 'video-worker-playing'));
  assert.deepEqual([result.status, result.signal, result.stdout], [3, null, 'alive'], result.stderr);
});

test('libmpv answers commands and properties before and after attach', { skip }, () => {
  const player = new MpvPlayer({ onEvent });
  // A created, uninitialised handle: properties act as options.
  const before = [
    ['setProperty volume 50', player.setProperty('volume', '50'), 0],
    ['setProperty time-pos 3', player.setProperty('time-pos', '3'), -10],
    ['setProperty no-such-thing', player.setProperty('no-such-thing', 'x'), -8],
    ['getProperty volume', player.getProperty('volume'), null],
    ['command loadfile', player.command('loadfile', 'nothing.mp4'), -3],
    ['command()', player.command(), -4],
  ];
  for (const [label, actual, expected] of before) assert.equal(actual, expected, `before attach: ${label}`);

  assert.equal(player.attach(host.handle(host.create(100, 100))), true);
  player.setProperty('ao', 'null');
  const after = [
    ['getProperty volume', player.getProperty('volume'), '50.000000'],
    ['setProperty pause yes', player.setProperty('pause', 'yes'), 0],
    ['getProperty pause', player.getProperty('pause'), 'yes'],
    ['getRawProperty pause', player.getRawProperty('pause'), 'yes'],
    ['an empty value', player.getProperty('glsl-shaders'), ''],
    ['an unknown name', player.getProperty('no-such-thing'), null],
    ['getRawProperty of an unknown name', player.getRawProperty('no-such-thing'), null],
    ['command() still refused', player.command(), -4],
    ['an unknown command', player.command('no-such-command'), -4],
    ['command ignore', player.command('ignore'), 0],
  ];
  for (const [label, actual, expected] of after) assert.equal(actual, expected, `after attach: ${label}`);
});
