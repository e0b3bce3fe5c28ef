'use strict';
// Who gets the mouse and the keyboard over the video on X11: real input
// through xdotool while a clip plays, to the tests' own host window and to a
// GTK window. With the add-on's options the host gets every click,
// double-click, wheel turn, key and drag at its own coordinates, libmpv gets
// none, and nothing asks the window manager to move a window.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { setTimeout: sleep } = require('node:timers/promises');
const { waitFor } = require('../../testkit/playback');
const { xdotool, moveTo, playGestures, gtkHost, HOLD_MS } = require('../support/pointer');
const { collect } = require('../../testkit/gc');

const { MpvPlayer } = addon.load();
const skip = host.displaySkip();

test.after(() => collect());
const onEvent = () => {};

const CLIP = 'av://lavfi:testsrc2=s=320x240:r=25:d=60';
const RECT = { x: 50, y: 40, width: 240, height: 180 };

// libmpv's input logs every key and mouse event it gets at trace level.
const LIBMPV_INPUT = /\[input\] (key code=|mouse move)/;
const END_OF_INPUT = 'lumerack: end of the input';

// A player over RECT of `hostId`, playing, its log in a file of its own;
// `options` are set after attach, over the add-on's.
async function playingOver(hostId, options = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-input-'));
  const logFile = path.join(dir, 'mpv.log');
  const player = new MpvPlayer({ onEvent });
  assert.equal(player.attach(host.handle(hostId), RECT.x, RECT.y, RECT.width, RECT.height), true);
  const all = { 'gpu-sw': 'yes', ao: 'null', 'log-file': logFile, 'msg-level': 'all=v,input=trace', ...options };
  for (const [name, value] of Object.entries(all)) player.setProperty(name, value);
  player.command('loadfile', CLIP);
  await waitFor(() => Number(player.getProperty('time-pos')) > 0.2, { what: 'playback' });
  // What libmpv's input got, up to now.
  const libmpvInput = async () => {
    player.command('print-text', END_OF_INPUT);
    const log = await waitFor(() => {
      const text = fs.readFileSync(logFile, 'utf8');
      return text.includes(END_OF_INPUT) && text;
    }, { what: 'the log' });
    return log.split('\n').filter((line) => LIBMPV_INPUT.test(line)).map((line) => line.replace(/^.*\[input\] /, ''));
  };
  const stop = async () => {
    player.command('stop');
    await waitFor(() => player.getProperty('current-vo') === null, { what: 'the video output to close' });
    fs.rmSync(dir, { recursive: true, force: true });
  };
  return { player, libmpvInput, stop };
}

const inside = ({ x, y }) => x >= RECT.x && x < RECT.x + RECT.width && y >= RECT.y && y < RECT.y + RECT.height;
const BUTTON1_MASK = 0x100;

// What the tests' host window gets of each gesture, as X11 sends it: the
// ButtonPress/ButtonRelease buttons, the motion with button 1 held, and the
// keys. The wheel is buttons 4 (up) and 5 (down).
function hostSummary(events) {
  const of = (type) => events.filter((e) => e.type === type);
  return {
    presses: of('ButtonPress').map((e) => e.detail),
    releases: of('ButtonRelease').map((e) => e.detail),
    dragMotion: of('MotionNotify').some((e) => (e.state & BUTTON1_MASK) !== 0),
    keys: of('KeyPress').length,
  };
}

const EVERYTHING = {
  click: { presses: [1], releases: [1], dragMotion: false, keys: 0 },
  'double-click': { presses: [1, 1], releases: [1, 1], dragMotion: false, keys: 0 },
  wheel: { presses: [4, 5], releases: [4, 5], dragMotion: false, keys: 0 },
  key: { presses: [], releases: [], dragMotion: false, keys: 1 },
  drag: { presses: [1], releases: [1], dragMotion: true, keys: 0 },
};
const KEYS_ONLY = Object.fromEntries(Object.entries(EVERYTHING).map(([name, { keys }]) => [name, { presses: [], releases: [], dragMotion: false, keys }]));

// The add-on's options, and the two defaults of libmpv that they turn off
// put back after attach: input-cursor=yes gives libmpv the buttons, and
// window-dragging=yes then has a drag ask the window manager to move the
// window (_NET_WM_MOVERESIZE to the root window).
const OPTION_CASES = {
  "the add-on's options": { options: {}, host: EVERYTHING, libmpvGetsButtons: false, moveRequests: 0 },
  'input-cursor=yes set after attach': { options: { 'input-cursor': 'yes', 'window-dragging': 'yes' }, host: KEYS_ONLY, libmpvGetsButtons: true, moveRequests: 1 },
  'input-cursor=yes with window-dragging=no': { options: { 'input-cursor': 'yes' }, host: KEYS_ONLY, libmpvGetsButtons: true, moveRequests: 0 },
};

test('over the video the tests\' host window gets the mouse and the keys, libmpv none, and no window is moved', { skip }, async (t) => {
  host.x11.listenRootMessages();
  for (const [label, expected] of Object.entries(OPTION_CASES)) {
    const hostId = host.create(400, 300);
    assert.equal(host.x11.listenInput(hostId), true);
    const { libmpvInput, stop } = await playingOver(hostId, expected.options);
    const [child] = host.children(hostId);
    host.x11.setInputFocus(hostId);
    host.x11.takeEvents();
    const origin = host.geometry(hostId);
    // The helper's queue holds the host's events, there after a round trip
    // once xdotool returns, and libmpv's requests to the window manager (to
    // the root window), which come in libmpv's own time; read() sorts them.
    const moveRequests = [];
    const hostEvents = [];
    const read = () => {
      for (const e of host.x11.takeEvents()) {
        if (e.type === 'ClientMessage' && e.message === '_NET_WM_MOVERESIZE') moveRequests.push(e);
        else if (e.window === hostId) hostEvents.push(e);
      }
    };
    // The drag holds its button until libmpv has asked to move the window
    // where it is expected to, and for a moment where it is not: libmpv
    // asks from its own threads, in its own time.
    const hold = () => (expected.moveRequests > 0
      ? waitFor(() => { read(); return moveRequests.length >= expected.moveRequests; }, { what: `${label}: a request to move a window`, deadlineMs: 20_000 })
      : sleep(HOLD_MS));
    const seen = await playGestures(origin, RECT, () => { read(); return hostEvents.splice(0); }, undefined, hold);
    const got = await libmpvInput();
    read();
    t.diagnostic(`${label}: libmpv's input got ${got.length ? got.join('; ') : 'nothing'}`);

    for (const [name, events] of Object.entries(seen)) {
      assert.deepEqual(hostSummary(events), expected.host[name], `${label}: ${name}`);
      for (const e of events.filter((event) => event.type !== 'MotionNotify')) {
        assert.ok(inside(e), `${label}: ${name}: ${e.type} at ${e.x},${e.y}, the host's own coordinates inside the video`);
        assert.equal(e.child, child, `${label}: ${name}: over the add-on's child window`);
      }
    }
    assert.equal(got.some((line) => /MBTN_LEFT/.test(line)), expected.libmpvGetsButtons, `${label}: libmpv's input: ${got.join('; ')}`);
    assert.ok(!got.some((line) => /key code=.*'a'/.test(line)), `${label}: the key did not reach libmpv`);
    assert.equal(moveRequests.length, expected.moveRequests, `${label}: requests to move a window`);
    assert.equal(host.x11.inputFocus(), hostId, `${label}: the focus stayed with the host`);
    assert.deepEqual(host.geometry(hostId), origin, `${label}: the host window stayed where it was`);
    await stop();
    host.destroy(hostId);
  }
});

// GTK selects input on its top-level window through XInput 2, not core
// events; its own handlers report what reaches them.
test('over the video a GTK window\'s own handlers get clicks, a double-click, the wheel, a key and a drag', { skip }, async (t) => {
  const gtk = await gtkHost(400, 300);
  t.after(() => gtk.close());
  const { libmpvInput, stop } = await playingOver(gtk.id);
  xdotool('windowfocus', '--sync', gtk.id);
  gtk.events();
  // A gesture has been reported once GTK has sent this many events of the type.
  const LAST = { click: ['release', 1], 'double-click': ['release', 2], wheel: ['scroll', 2], key: ['key', 1], drag: ['release', 1] };
  const arrived = (name, events) => events.filter((e) => e.type === LAST[name][0]).length >= LAST[name][1];
  const seen = await playGestures(host.geometry(gtk.id), RECT, () => gtk.events(), arrived);
  const got = await libmpvInput();
  await stop();
  const shown = (e) => `${e.type}${e.button ? ` ${e.button}` : ''}${e.direction ? ` ${e.direction}` : ''}${e.key ? ` ${e.key}` : ''}${e.x === undefined ? '' : ` ${e.x},${e.y}`}`;
  for (const [name, events] of Object.entries(seen)) t.diagnostic(`the GTK window got, for the ${name}: ${events.filter((e) => e.type !== 'motion').map(shown).join(', ')}`);

  const kinds = (name) => seen[name].filter((e) => e.type !== 'motion').map((e) => [e.type, e.button ?? e.direction ?? e.key]);
  assert.deepEqual(kinds('click'), [['press', 1], ['release', 1]]);
  assert.deepEqual(kinds('double-click'), [['press', 1], ['release', 1], ['press', 1], ['double-press', 1], ['release', 1]]);
  assert.deepEqual(kinds('wheel'), [['scroll', 'up'], ['scroll', 'down']]);
  assert.deepEqual(kinds('key'), [['key', 'a']]);
  assert.deepEqual(kinds('drag'), [['press', 1], ['release', 1]]);
  assert.ok(seen.drag.some((e) => e.type === 'motion' && e.button1), 'the drag: motion with the button held');
  for (const [name, events] of Object.entries(seen)) {
    for (const e of events.filter((event) => event.x !== undefined && event.type !== 'motion')) {
      assert.ok(inside(e), `${name}: ${e.type} at ${e.x},${e.y} inside the video`);
    }
  }
  assert.deepEqual(got, [], 'libmpv\'s input got nothing');
});

// libmpv reads input-cursor each time its video output makes a window: the
// value set with the fixed options, after libmpv's start, reaches every
// later one, as a kept player goes from file to file.
test('after stop and another file, clicks over the new video output reach the host as well', { skip }, async () => {
  const hostId = host.create(400, 300);
  assert.equal(host.x11.listenInput(hostId), true);
  const { player, stop } = await playingOver(hostId);
  const origin = host.geometry(hostId);
  for (const file of ['first', 'second', 'third']) {
    if (file !== 'first') {
      player.command('loadfile', CLIP);
      await waitFor(() => Number(player.getProperty('time-pos')) > 0.2, { what: `the ${file} file playing` });
    }
    host.x11.takeEvents();
    moveTo(origin.x + RECT.x + 30, origin.y + RECT.y + 30);
    xdotool('click', 1);
    const presses = host.x11.takeEvents().filter((e) => e.type === 'ButtonPress' && e.window === hostId);
    assert.equal(presses.length, 1, `the ${file} file: the host got the click`);
    player.command('stop');
    await waitFor(() => player.getProperty('current-vo') === null, { what: 'the video output to close' });
  }
  await stop();
  host.destroy(hostId);
});
