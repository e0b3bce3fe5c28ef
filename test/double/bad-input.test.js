'use strict';
// Every kind of argument against the constructor and every method, each
// with the result that docs/api.md and index.d.ts give for it
// (or, where they say nothing, what the add-on does on purpose). libmpv is
// the double: its log shows exactly what reached libmpv.

const double = require('../../testkit/double');
const test = require('node:test');
const assert = require('node:assert/strict');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { collect, collectUntil } = require('../../testkit/gc');
const { settings } = require('../../testkit/paths');

const { MpvPlayer } = addon.load();
const { ERROR, FORMAT } = double;
const onEvent = () => {};

// Under valgrind the double's call log, which copies and escapes a long
// text byte by byte, would take minutes over 10 MB.
const LONG_TEXT = 'x'.repeat(settings.underValgrind() ? 256 * 1024 : 10 * 1024 * 1024);
const MANY = 10_000;

// The player that re-entrant arguments call into: the one under test.
let current = null;

// A Buffer, typed array or DataView whose ArrayBuffer has been transferred
// away (detached): its length reads 0 and its memory is gone.
function detached(makeView) {
  const buffer = new ArrayBuffer(16);
  const view = makeView(buffer);
  structuredClone(buffer, { transfer: [buffer] });
  assert.equal(buffer.byteLength, 0, 'the ArrayBuffer is detached');
  return view;
}

const throwingToString = () => ({ toString() { throw new RangeError('no text for you'); } });
const reentrant = () => ({ toString() { current.setProperty('inner', 'call'); return 'outer'; } });
const throwingProxy = () => new Proxy({}, { get() { throw new SyntaxError('trap says no'); } });

// ---------------------------------------------------------------------------
// Text arguments: command's words, setProperty's name and value, and
// getProperty's and getRawProperty's name. Each is converted with String()
// and passed to libmpv as UTF-8. `text` is what reaches libmpv; REFUSED is
// a text with a NUL (-4 or null, libmpv not called); `throws` is the error
// the conversion throws (the call stops, libmpv not called).
const REFUSED = Symbol('refused');

const TEXT_KINDS = [
  { label: 'undefined', value: () => undefined, text: 'undefined' },
  { label: 'null', value: () => null, text: 'null' },
  { label: 'true', value: () => true, text: 'true' },
  { label: 'false', value: () => false, text: 'false' },
  { label: '0', value: () => 0, text: '0' },
  { label: '-0', value: () => -0, text: '0' },
  { label: '1.5', value: () => 1.5, text: '1.5' },
  { label: 'NaN', value: () => NaN, text: 'NaN' },
  { label: 'Infinity', value: () => Infinity, text: 'Infinity' },
  { label: '-Infinity', value: () => -Infinity, text: '-Infinity' },
  { label: '2^31', value: () => 2 ** 31, text: '2147483648' },
  { label: '2^53', value: () => 2 ** 53, text: '9007199254740992' },
  { label: 'a BigInt', value: () => 10n, text: '10' },
  { label: 'an empty string', value: () => '', text: '' },
  { label: 'a string with a NUL', value: () => 'clip.mp4\0.txt', text: REFUSED },
  { label: 'a string that is one NUL', value: () => '\0', text: REFUSED },
  { label: 'non-ASCII text', value: () => 'ünïcødé ✓ 日本 🎬', text: 'ünïcødé ✓ 日本 🎬' },
  // String() keeps a lone surrogate; UTF-8 has no form for it, and the host
  // writes U+FFFD in its place. (No UTF-8 file name holds one either.)
  { label: 'a lone high surrogate', value: () => 'a\uD800b', text: 'a\uFFFDb' },
  { label: 'a lone low surrogate', value: () => '\uDC00', text: '\uFFFD' },
  { label: 'a 10 MB string', value: () => LONG_TEXT, text: LONG_TEXT },
  { label: 'a Symbol', value: () => Symbol('s'), throws: TypeError },
  { label: 'an object whose toString throws', value: throwingToString, throws: RangeError },
  { label: 'an object whose toString calls the same player', value: reentrant, text: 'outer', reenters: true },
  { label: 'an object without a prototype', value: () => Object.create(null), throws: TypeError },
  { label: 'a Proxy', value: () => new Proxy({ toString: () => 'proxied' }, {}), text: 'proxied' },
  { label: 'a Proxy whose traps throw', value: throwingProxy, throws: SyntaxError },
  { label: 'a Buffer of 0 bytes', value: () => Buffer.alloc(0), text: '' },
  { label: 'a Buffer of text', value: () => Buffer.from('pause'), text: 'pause' },
  { label: 'a Buffer of 16 zero bytes', value: () => Buffer.alloc(16), text: REFUSED },
  { label: 'a Uint8Array', value: () => Uint8Array.of(1, 2, 3), text: '1,2,3' },
  { label: 'a Float64Array', value: () => Float64Array.of(0.5, -2), text: '0.5,-2' },
  { label: 'a DataView', value: () => new DataView(new ArrayBuffer(8)), text: '[object DataView]' },
  { label: 'a detached Buffer', value: () => detached((b) => Buffer.from(b)), text: '' },
  { label: 'a detached Uint16Array', value: () => detached((b) => new Uint16Array(b)), throws: TypeError },
  { label: 'a detached DataView', value: () => detached((b) => new DataView(b)), text: '[object DataView]' },
];

const apiCalls = () => double.calls().filter((c) => c.fn !== 'mpv_wait_event');
const callsOf = (fn) => double.calls().filter((c) => c.fn === fn);

// Runs `call` with the kind's value and checks the common part of every
// text method's answer: the exception, and that libmpv saw nothing unless
// the text went through. Returns the result, or undefined when it threw.
function callWithText(kind, call) {
  const value = kind.value();
  double.clearCalls();
  if (kind.throws) {
    assert.throws(() => call(value), kind.throws);
    assert.deepEqual(apiCalls(), [], 'libmpv not called');
    return undefined;
  }
  const result = call(value);
  if (kind.text === REFUSED) assert.deepEqual(apiCalls(), [], 'libmpv not called');
  return result;
}

// The method's own calls of `fn`, after checking that a re-entrant
// toString's inner call ran first.
function ownCalls(kind, fn) {
  let calls = apiCalls();
  if (kind.reenters) {
    assert.deepEqual([calls[0].fn, ...calls[0].args], ['mpv_set_property_string', 'inner', 'call'], 'the re-entrant call ran first');
    calls = calls.slice(1);
  }
  return calls.filter((c) => c.fn === fn);
}

function forEachKind(t, kinds, check) {
  return kinds.reduce((previous, kind) => previous.then(() => t.test(kind.label, (subtest) => check(kind, subtest))), Promise.resolve());
}

// A fresh double and player for each test (not for each subtest: the
// subtests of a test share its player).
function setUp() {
  double.reset();
  current = new MpvPlayer({ onEvent });
}
test.after(() => {
  current = null;
  return collect();
});

test('command: each word converted with String(), libmpv\'s status back; NUL refused with -4', async (t) => {
  setUp();
  await forEachKind(t, TEXT_KINDS, (kind) => {
    const status = callWithText(kind, (value) => current.command('show-text', value));
    if (kind.throws) return;
    if (kind.text === REFUSED) return assert.equal(status, ERROR.INVALID_PARAMETER);
    const calls = ownCalls(kind, 'mpv_command_async');
    assert.equal(calls.length, 1);
    assert.deepEqual(calls[0].args, ['show-text', kind.text]);
    assert.equal(status, 0);
  });
  await t.test('no word at all: libmpv refuses the empty command', () => {
    double.clearCalls();
    assert.equal(current.command(), ERROR.INVALID_PARAMETER);
    assert.deepEqual(callsOf('mpv_command_async').map((c) => c.args), [[]]);
  });
  await t.test(`${MANY} words: all of them, in order`, () => {
    const words = Array.from({ length: MANY }, (_, i) => `w${i}`);
    double.clearCalls();
    assert.equal(current.command(...words), 0);
    assert.deepEqual(callsOf('mpv_command_async')[0].args, words);
  });
});

test('setProperty: name and value converted with String(); NUL refused with -4; -1 with fewer than two', async (t) => {
  setUp();
  for (const position of ['name', 'value']) {
    await t.test(`as the ${position}`, async (t2) => {
      await forEachKind(t2, TEXT_KINDS, (kind) => {
        const status = callWithText(kind, (value) => (position === 'name' ? current.setProperty(value, 'v') : current.setProperty('title', value)));
        if (kind.throws) return;
        if (kind.text === REFUSED) return assert.equal(status, ERROR.INVALID_PARAMETER);
        const calls = ownCalls(kind, 'mpv_set_property_string');
        assert.equal(calls.length, 1);
        const expected = position === 'name' ? [kind.text, 'v'] : ['title', kind.text];
        assert.deepEqual(calls[0].args, expected);
        assert.equal(status, 0);
      });
    });
  }
  await t.test('no argument or one: -1, nothing converted', () => {
    let conversions = 0;
    const counted = { toString: () => { conversions++; return 'x'; } };
    double.clearCalls();
    assert.equal(current.setProperty(), -1);
    assert.equal(current.setProperty(counted), -1);
    assert.equal(conversions, 0);
    assert.deepEqual(apiCalls(), []);
  });
  await t.test(`${MANY} arguments: the first two`, () => {
    double.clearCalls();
    assert.equal(current.setProperty('volume', '50', ...Array(MANY - 2).fill(Symbol('ignored'))), 0);
    assert.deepEqual(callsOf('mpv_set_property_string').map((c) => c.args), [['volume', '50']]);
  });
});

for (const method of ['getProperty', 'getRawProperty']) {
  test(`${method}: the name converted with String(), the value as text; null for NUL, nothing or no value`, async (t) => {
    setUp();
    await forEachKind(t, TEXT_KINDS, (kind) => {
      // Stored under the expected name first: the value comes back only
      // when the conversion gives exactly that name.
      if (typeof kind.text === 'string') current.setProperty(kind.text, `value of ${kind.label}`);
      const unfreed = double.unfreedStrings();
      const result = callWithText(kind, (value) => current[method](value));
      if (kind.throws) return;
      if (kind.text === REFUSED) return assert.equal(result, null);
      const calls = ownCalls(kind, 'mpv_get_property');
      assert.equal(calls.length, 1);
      assert.equal(calls[0].args[1], FORMAT.STRING);
      assert.equal(result, `value of ${kind.label}`);
      assert.equal(double.unfreedStrings(), unfreed, 'the text libmpv returned was freed');
    });
    await t.test('no argument: null, libmpv not called', () => {
      double.clearCalls();
      assert.equal(current[method](), null);
      assert.deepEqual(apiCalls(), []);
    });
    await t.test(`${MANY} arguments: the first`, () => {
      current.setProperty('pause', 'no');
      double.clearCalls();
      assert.equal(current[method]('pause', ...Array(MANY - 1).fill(Symbol('ignored'))), 'no');
      assert.equal(callsOf('mpv_get_property').length, 1);
    });
  });
}

// ---------------------------------------------------------------------------
// The constructor: options must be an object-coercible value whose onEvent
// is a function. Missing, undefined or null options: TypeError; anything
// else without a callable onEvent: a plain Error; an exception from reading
// onEvent: that exception. A failed construction destroys the mpv handle it
// made; a player keeps its one handle.
const PLAYER = 'a player';

const CONSTRUCTOR_KINDS = [
  { label: 'no argument', args: () => [], result: TypeError },
  { label: 'undefined', args: () => [undefined], result: TypeError },
  { label: 'null', args: () => [null], result: TypeError },
  { label: 'true', args: () => [true], result: Error },
  { label: 'NaN', args: () => [NaN], result: Error },
  { label: '-0', args: () => [-0], result: Error },
  { label: '2^53', args: () => [2 ** 53], result: Error },
  { label: 'a string', args: () => ['onEvent'], result: Error },
  { label: 'a 10 MB string', args: () => [LONG_TEXT], result: Error },
  { label: 'a Symbol', args: () => [Symbol('options')], result: Error },
  { label: 'a BigInt', args: () => [10n], result: Error },
  { label: 'an object whose toString throws', args: () => [throwingToString()], result: Error },
  { label: 'a Proxy whose traps throw', args: () => [throwingProxy()], result: SyntaxError },
  { label: 'a Proxy of valid options', args: () => [new Proxy({ onEvent }, {})], result: PLAYER },
  { label: 'a Buffer', args: () => [Buffer.alloc(16)], result: Error },
  { label: 'a Float32Array', args: () => [new Float32Array(4)], result: Error },
  { label: 'a detached DataView', args: () => [detached((b) => new DataView(b))], result: Error },
  { label: 'onEvent undefined', args: () => [{ onEvent: undefined }], result: Error },
  { label: 'onEvent a string', args: () => [{ onEvent: 'onEvent' }], result: Error },
  { label: 'onEvent an object with call', args: () => [{ onEvent: { call() {} } }], result: Error },
  { label: 'onEvent a Symbol', args: () => [{ onEvent: Symbol('f') }], result: Error },
  { label: 'onEvent a Proxy of a function', args: () => [{ onEvent: new Proxy(onEvent, {}) }], result: PLAYER },
  { label: 'onEvent a bound function', args: () => [{ onEvent: onEvent.bind(null) }], result: PLAYER },
  { label: 'onEvent an async function', args: () => [{ onEvent: async () => {} }], result: PLAYER },
  { label: `${MANY} arguments after valid options`, args: () => [{ onEvent }, ...Array(MANY - 1).fill(Symbol('ignored'))], result: PLAYER },
];

test('new MpvPlayer(options): a player, or TypeError, Error or the getter\'s own exception', async (t) => {
  setUp();
  await forEachKind(t, CONSTRUCTOR_KINDS, (kind) => {
    const args = kind.args();
    double.clearCalls();
    if (kind.result === PLAYER) {
      const player = new MpvPlayer(...args);
      assert.ok(player instanceof MpvPlayer);
      assert.deepEqual(double.calls().map((c) => c.fn), ['mpv_create']);
      return;
    }
    assert.throws(() => new MpvPlayer(...args), (error) => {
      assert.equal(error.constructor, kind.result);
      return true;
    });
    const calls = double.calls();
    assert.deepEqual(calls.map((c) => c.fn), ['mpv_create', 'mpv_terminate_destroy'], 'the handle made is destroyed again');
    assert.equal(calls[1].h, calls[0].h);
  });
});

// ---------------------------------------------------------------------------
// attach(handle, x, y, width, height): true only for a Buffer of at least 8
// bytes naming a window; false for anything else, before libmpv or the
// window system is touched.
const HANDLE_BYTES = 8;
// The fewest bytes attach takes: an x64 HWND on Windows, a 32-bit X11 id on
// Linux (as Electron gives them).
const MIN_HANDLE_BYTES = process.platform === 'win32' ? 8 : 4;

// A view of `bytes` bytes of a fresh ArrayBuffer holding the host's handle
// (cut off after `bytes`; 0xff after the 8 bytes of the handle).
function withHandle(handle, bytes, makeView) {
  const buffer = new ArrayBuffer(bytes);
  const raw = new Uint8Array(buffer);
  raw.fill(0xff);
  raw.set(handle.subarray(0, Math.min(bytes, HANDLE_BYTES)));
  return makeView(buffer);
}

const HANDLE_KINDS = [
  { label: 'no argument', args: () => [], attached: false },
  { label: 'undefined', args: () => [undefined], attached: false },
  { label: 'null', args: () => [null], attached: false },
  { label: 'true', args: () => [true], attached: false },
  { label: 'the id as a number', args: (handle) => [Number(handle.readBigUInt64LE())], attached: false },
  { label: 'NaN', args: () => [NaN], attached: false },
  { label: 'the id as a string', args: (handle) => [String(handle.readBigUInt64LE())], attached: false },
  { label: 'a Symbol', args: () => [Symbol('handle')], attached: false },
  { label: 'an object whose toString throws', args: () => [throwingToString()], attached: false },
  { label: 'an object whose toString calls the same player', args: () => [reentrant()], attached: false },
  { label: 'a Proxy whose traps throw', args: () => [throwingProxy()], attached: false },
  { label: 'a Proxy of the Buffer', args: (handle) => [new Proxy(handle, {})], attached: false },
  ...Array.from({ length: 17 }, (_, bytes) => ({
    label: `a Buffer of ${bytes} bytes`,
    args: (handle) => [withHandle(handle, bytes, (b) => Buffer.from(b))],
    attached: bytes >= MIN_HANDLE_BYTES,
  })),
  { label: 'a Buffer of 8 zero bytes', args: () => [Buffer.alloc(8)], attached: false, touchesHost: false },
  { label: 'a Buffer naming no window', args: () => [Buffer.from([0xff, 0xff, 0xff, 0x1f, 0, 0, 0, 0])], attached: false, touchesHost: false },
  { label: 'a Buffer at an offset of a larger one', args: (handle) => [Buffer.concat([Buffer.alloc(3), handle]).subarray(3)], attached: true },
  // Node's Buffer test (napi_is_buffer) answers true for every typed array,
  // and the add-on reads their first 8 bytes as the handle, as documented.
  { label: 'a Uint8Array', args: (handle) => [withHandle(handle, 8, (b) => new Uint8Array(b))], attached: true },
  { label: 'a Uint16Array', args: (handle) => [withHandle(handle, 8, (b) => new Uint16Array(b))], attached: true },
  { label: 'a Float64Array', args: (handle) => [withHandle(handle, 8, (b) => new Float64Array(b))], attached: true },
  // It lets a DataView through too, whose bytes the typed-array view then
  // refuses: the host's error is thrown and nothing is touched.
  { label: 'a DataView', args: (handle) => [withHandle(handle, 8, (b) => new DataView(b))], throws: Error },
  { label: 'an ArrayBuffer', args: (handle) => [withHandle(handle, 8, (b) => b)], attached: false },
  { label: 'a detached Buffer', args: () => [detached((b) => Buffer.from(b))], attached: false },
  { label: 'a detached Uint8Array', args: () => [detached((b) => new Uint8Array(b))], attached: false },
  { label: `${MANY} arguments`, args: (handle) => [handle, 1, 2, 30, 40, ...Array(MANY - 5).fill(Symbol('ignored'))], attached: true, rect: { x: 1, y: 2, width: 30, height: 40 } },
];

const HOST_STYLE = 0x10cf0000;
const WS_CLIPCHILDREN = 0x02000000;

test('attach(handle): true for a Buffer big enough to hold a handle that names a window, false before anything is touched otherwise', async (t) => {
  setUp();
  await forEachKind(t, HANDLE_KINDS, async (kind, subtest) => {
    const hostId = host.create(200, 150, HOST_STYLE);
    // user32 adds bits of its own; X11 windows have no style bits at all.
    const hostStyle = host.style(hostId);
    current = new MpvPlayer({ onEvent }); // attach initialises a player once
    const args = kind.args(host.handle(hostId));
    double.clearCalls();
    if (kind.throws) assert.throws(() => current.attach(...args), kind.throws);
    else assert.equal(current.attach(...args), kind.attached);
    const fns = apiCalls().map((c) => c.fn);
    if (kind.attached) {
      const [child] = host.children(hostId);
      assert.deepEqual(host.geometry(child), kind.rect ?? { x: 0, y: 0, width: 640, height: 480 });
      assert.deepEqual(fns.slice(0, 2), ['mpv_set_option', 'mpv_initialize']);
      assert.equal(fns.at(-1), 'mpv_set_wakeup_callback');
    } else {
      assert.deepEqual(fns, [], 'libmpv not called');
      assert.deepEqual(host.children(hostId), [], 'no window made');
      await subtest.test('the host style untouched', { skip: host.styleSkip }, () => assert.equal(host.style(hostId), hostStyle));
    }
    host.destroy(hostId);
  });
});

// After a successful attach no handle changes anything, not even one that
// names no window: the player keeps the window its video is in, resize goes
// on moving it, and the destructor destroys it.
test('a refused handle after a successful attach changes nothing', async () => {
  double.reset();
  const hostId = host.create(200, 150);
  const stale = host.create(10, 10);
  host.destroy(stale);
  for (const refused of [Buffer.alloc(8), host.handle(stale)]) {
    const { h, geometryAfterResize } = (() => {
      const player = new MpvPlayer({ onEvent });
      assert.equal(player.attach(host.handle(hostId), 0, 0, 50, 50), true);
      assert.equal(player.attach(refused), false);
      player.resize(1, 2, 3, 4);
      return { h: double.lastHandle(), geometryAfterResize: host.geometry(host.children(hostId).at(-1)) };
    })();
    assert.deepEqual(geometryAfterResize, { x: 1, y: 2, width: 3, height: 4 }, 'resize still reaches the video window');
    const terminated = () => double.calls().some((c) => c.fn === 'mpv_terminate_destroy' && c.h === h);
    assert.ok(await collectUntil(terminated), 'the player was collected');
    host.sync();
    assert.deepEqual(host.children(hostId), [], 'and its window went with it');
  }
  host.destroy(hostId);
});

// ---------------------------------------------------------------------------
// The rectangle of attach and resize: numbers are truncated to 32-bit
// integers (napi_get_value_int32) and the window layer keeps coordinates
// within ±32767 and sizes within 1..32767. A width or height is held to
// 16384 first, and a number beyond that counts as 16384 before it would
// lose its high bits. A value that is not a number throws a TypeError after
// the call has done its work with 0 in its place.
const COORDINATE_LIMIT = 32767;
const MAX_VIDEO_SIZE = 16384;
const MIN_VIDEO_SIZE = 1;

const NUMBER_KINDS = [
  { label: '0', value: () => 0, int: 0 },
  { label: '-0', value: () => -0, int: 0 },
  { label: '7.9', value: () => 7.9, int: 7 },
  { label: '-7.9', value: () => -7.9, int: -7 },
  { label: 'NaN', value: () => NaN, int: 0 },
  { label: '2^31 - 1', value: () => 2 ** 31 - 1, int: 2 ** 31 - 1 },
  // Beyond 32 bits a value keeps its low 32 bits (Node-API's int32
  // conversion): 2^31 becomes -2^31, 2^32 + 5 becomes 5, 2^53 becomes 0,
  // and the infinities give 0 like NaN.
  { label: 'Infinity', value: () => Infinity, int: 0 },
  { label: '-Infinity', value: () => -Infinity, int: 0 },
  { label: '2^31', value: () => 2 ** 31, int: -(2 ** 31) },
  { label: '2^32 + 5', value: () => 2 ** 32 + 5, int: 5 },
  { label: '2^53', value: () => 2 ** 53, int: 0 },
  { label: 'undefined', value: () => undefined, throws: true },
  { label: 'null', value: () => null, throws: true },
  { label: 'true', value: () => true, throws: true },
  { label: 'a numeric string', value: () => '10', throws: true },
  { label: 'a BigInt', value: () => 10n, throws: true },
  { label: 'a Symbol', value: () => Symbol('x'), throws: true },
  { label: 'an object whose toString throws', value: throwingToString, throws: true },
  { label: 'an object whose toString calls the same player', value: reentrant, throws: true },
  { label: 'a Proxy whose traps throw', value: throwingProxy, throws: true },
  { label: 'a Number object', value: () => Object(5), throws: true },
  { label: 'a Buffer', value: () => Buffer.alloc(4), throws: true },
  { label: 'a detached Uint8Array', value: () => detached((b) => new Uint8Array(b)), throws: true },
];

const clamp = (value, low, high) => Math.min(high, Math.max(low, value));
const isCoordinate = (slot) => slot === 'x' || slot === 'y';
// A width or height as the add-on holds it, on every platform: within
// 1..16384, a number beyond either bound as that bound (before the 32-bit
// conversion), a value that is not a number as 0 and so 1.
function expectedSize(kind) {
  if (kind.throws) return MIN_VIDEO_SIZE;
  const value = kind.value();
  if (value > MAX_VIDEO_SIZE) return MAX_VIDEO_SIZE;
  if (value < MIN_VIDEO_SIZE) return MIN_VIDEO_SIZE;
  return clamp(kind.int, MIN_VIDEO_SIZE, MAX_VIDEO_SIZE);
}
// What the window gets for each of x, y, width, height: sizes as above;
// X11 keeps coordinates within ±32767 (the layer clamps), user32 takes what
// it is given, and its own limits for coordinates beyond that are Windows'
// affair (null: not compared).
function expectedRect(kind, slot, others) {
  const rect = { ...others };
  if (!isCoordinate(slot)) {
    rect[slot] = expectedSize(kind);
    return rect;
  }
  const int = kind.throws ? 0 : kind.int;
  if (process.platform === 'win32') {
    if (Math.abs(int) > COORDINATE_LIMIT) return null;
    rect[slot] = int;
  } else {
    rect[slot] = clamp(int, -COORDINATE_LIMIT, COORDINATE_LIMIT);
  }
  return rect;
}

const SLOTS = ['x', 'y', 'width', 'height'];
const BASE_RECT = { x: 5, y: 6, width: 70, height: 80 };

function checkRect(kind, call, readRect, slot) {
  const args = SLOTS.map((name) => (name === slot ? kind.value() : BASE_RECT[name]));
  double.clearCalls();
  if (kind.throws) assert.throws(() => call(args), TypeError);
  else call(args);
  const expected = expectedRect(kind, slot, BASE_RECT);
  if (expected !== null) assert.deepEqual(readRect(), expected);
}

const rectKinds = NUMBER_KINDS.flatMap((kind) => SLOTS.map((slot) => ({ ...kind, label: `${kind.label} as ${slot}`, slot })));

test('attach\'s rectangle: each value truncated to an integer, a non-number a TypeError after the work', async (t) => {
  setUp();
  await forEachKind(t, rectKinds, (kind) => {
    const hostId = host.create(120, 90);
    const player = new MpvPlayer({ onEvent });
    current = player;
    checkRect(kind, (args) => assert.equal(player.attach(host.handle(hostId), ...args), true), () => host.geometry(host.children(hostId)[0]), kind.slot);
    host.destroy(hostId);
  });
});

test('resize: the same conversion; null always; nothing before a successful attach or with fewer than four', async (t) => {
  setUp();
  const hostId = host.create(120, 90);
  assert.equal(current.attach(host.handle(hostId), 0, 0, 10, 10), true);
  const [child] = host.children(hostId);
  await forEachKind(t, rectKinds, (kind) => {
    checkRect(kind, (args) => assert.equal(current.resize(...args), null), () => host.geometry(child), kind.slot);
  });
  await t.test('fewer than four values, or none: null and no change', () => {
    current.resize(1, 2, 3, 4);
    for (const args of [[], [9], [9, 9], [9, 9, 9], [Symbol('a'), 9, 9]]) {
      assert.equal(current.resize(...args), null);
      assert.deepEqual(host.geometry(child), { x: 1, y: 2, width: 3, height: 4 });
    }
  });
  await t.test(`${MANY} arguments: the first four`, () => {
    assert.equal(current.resize(11, 12, 13, 14, ...Array(MANY - 4).fill(Symbol('ignored'))), null);
    assert.deepEqual(host.geometry(child), { x: 11, y: 12, width: 13, height: 14 });
  });
  await t.test('before attach: null and no window', () => {
    const detachedPlayer = new MpvPlayer({ onEvent });
    double.clearCalls();
    assert.equal(detachedPlayer.resize(1, 2, 3, 4), null);
    assert.equal(detachedPlayer.resize(Symbol('x'), 2, 3, 4), null, 'nothing converted either');
    assert.deepEqual(apiCalls(), []);
  });
  host.destroy(hostId);
});

test('nothing is left behind: every handle terminated, every text freed', async () => {
  current = null;
  assert.ok(await collectUntil(() => double.liveHandles() === 0), 'every player was collected');
  assert.equal(double.unfreedStrings(), 0);
});
