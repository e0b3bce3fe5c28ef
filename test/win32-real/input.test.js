'use strict';
// Real input over the video, through SendInput while the test pattern plays:
// libmpv disables its own window, and the add-on's "Static" child window
// answers hit-testing with HTTRANSPARENT, so Windows gives the mouse to the
// host window beneath, at the host's own coordinates, and the keys to the
// window that has the focus. libmpv's log shows whether any of it reached
// libmpv's input.
const test = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { runPassingCase, caseFile } = require('../support/libmpv-win32');
const { inOrder } = require('./cases/in-order');

const VK_A = 0x41;
const WHEEL_DELTA = 120;
const MK_LBUTTON = 0x0001;

const INPUT_CASE = caseFile(__dirname, 'input-gestures');

// Each gesture in the video's own coordinates, with the messages the host
// must get for it (in order, others may come between) and where.
const GESTURES = {
  click: { steps: [{ type: 'move', x: 40, y: 40 }, { type: 'down' }, { type: 'up' }], expect: ['WM_LBUTTONDOWN', 'WM_LBUTTONUP'], at: [40, 40] },
  'double-click': {
    steps: [{ type: 'move', x: 200, y: 60 }, { type: 'down' }, { type: 'up' }, { type: 'down' }, { type: 'up' }],
    expect: ['WM_LBUTTONDOWN', 'WM_LBUTTONUP', 'WM_LBUTTONDBLCLK', 'WM_LBUTTONUP'],
    at: [200, 60],
  },
  wheel: { steps: [{ type: 'move', x: 100, y: 150 }, { type: 'wheel', delta: WHEEL_DELTA }, { type: 'wheel', delta: -WHEEL_DELTA }], expect: ['WM_MOUSEWHEEL', 'WM_MOUSEWHEEL'], at: [100, 150] },
  key: { steps: [{ type: 'move', x: 160, y: 120 }, { type: 'key', vk: VK_A }], expect: ['WM_KEYDOWN', 'WM_CHAR', 'WM_KEYUP'] },
  drag: {
    steps: [{ type: 'move', x: 20, y: 200 }, { type: 'down' }, { type: 'move', x: 80, y: 210 }, { type: 'move', x: 160, y: 220 }, { type: 'up' }],
    expect: ['WM_LBUTTONDOWN', 'WM_MOUSEMOVE', 'WM_LBUTTONUP'],
    at: [160, 220],
  },
};

const inside = (rect, { x, y }) => x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height;

// libmpv's input logs every key and mouse event it gets at trace level.
const LIBMPV_INPUT = /\[input\] (key code=|mouse move)/;
const END_OF_INPUT = 'lumerack: end of the input';

test('clicks, a double-click, the wheel, a key and a drag over the video reach the host window, and libmpv gets none', (t) => {
  const logFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-input-')), 'mpv.log');
  const plan = Object.fromEntries(Object.entries(GESTURES).map(([name, { steps, expect }]) => [name, { steps, expect }]));
  const { report } = runPassingCase(INPUT_CASE, { env: { LOG_FILE: logFile, GESTURES: JSON.stringify(plan), END_OF_INPUT } });
  const whole = fs.readFileSync(logFile, 'utf8');
  const log = whole.slice(0, whole.indexOf(END_OF_INPUT));
  t.after(() => fs.rmSync(path.dirname(logFile), { recursive: true, force: true }));

  const table = Object.entries(report.seen).map(([name, messages]) =>
    `${name}: ${messages.map((m) => `${m.message}${m.x === undefined ? '' : ` ${m.x},${m.y}`}`).join(' ')}`);
  for (const line of table) t.diagnostic(`the host got, for the ${line}`);
  assert.equal(report.focused, true, 'the host had the focus before the input');

  for (const [name, { expect, at }] of Object.entries(GESTURES)) {
    const messages = report.seen[name];
    assert.ok(messages.every((m) => m.window === report.hostId), `${name}: every message went to the host window`);
    assert.ok(!messages.some((m) => m.message === 'WM_KILLFOCUS'), `${name}: the host never lost the focus`);
    assert.ok(inOrder(messages.map((m) => m.message), expect), `${name}: ${expect.join(', ')} in ${messages.map((m) => m.message).join(', ')}`);
    for (const m of messages.filter((message) => message.x !== undefined && message.message !== 'WM_MOUSEMOVE')) {
      assert.ok(inside(report.rect, m), `${name}: ${m.message} at ${m.x},${m.y} inside the video's rectangle`);
    }
    if (at) {
      const last = messages.filter((m) => m.x !== undefined).at(-1);
      assert.deepEqual([last.x, last.y], [report.rect.x + at[0], report.rect.y + at[1]], `${name}: at the host's own coordinates of the pointer`);
    }
  }
  const wheel = report.seen.wheel.filter((m) => m.message === 'WM_MOUSEWHEEL').map((m) => (m.wparam >> 16) << 16 >> 16);
  assert.deepEqual(wheel, [WHEEL_DELTA, -WHEEL_DELTA], 'the wheel, up then down');
  const dragMoves = report.seen.drag.filter((m) => m.message === 'WM_MOUSEMOVE' && (m.wparam & MK_LBUTTON));
  assert.ok(dragMoves.length > 0, 'the drag moves the pointer with the button down');
  assert.equal(report.seen.key.find((m) => m.message === 'WM_CHAR').wparam, 'a'.charCodeAt(0));

  assert.deepEqual(report.focus, { focus: report.hostId, foreground: report.hostId }, 'the focus stayed with the host');
  assert.deepEqual([report.hostAfter.x, report.hostAfter.y], [report.origin.x, report.origin.y], 'nothing moved the host window');
  assert.ok(report.playingAfter >= 100, 'the video plays on');
  assert.match(log, /\[input\]/, 'libmpv logged its input at trace level');
  assert.deepEqual(log.split('\n').filter((line) => LIBMPV_INPUT.test(line)), [], 'libmpv got no key or mouse event');
});
