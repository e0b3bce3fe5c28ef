'use strict';
// Random argument lists against the constructor and every method
// (fast-check), with libmpv the double. Each call must answer as
// documented (a result of the method's type or a thrown Error) and, where
// the arguments convert without side effects, reach libmpv exactly as a
// model of the conversion says. At the end nothing is left behind.
const double = require('../../testkit/double');
const test = require('node:test');
const assert = require('node:assert/strict');
const fc = require('fast-check');
const addon = require('../../testkit/addon');
const host = require('../../testkit/host-window');
const { collectUntil } = require('../../testkit/gc');
const { settings } = require('../../testkit/paths');

const { MpvPlayer } = addon.load();
const { ERROR, FORMAT } = double;
const onEvent = () => {};

// valgrind runs this file too, some fifty times slower.
const RUNS = settings.underValgrind() ? 500 : 10_000;
const METHODS = ['command', 'setProperty', 'getProperty', 'getRawProperty', 'attach', 'resize'];
const LONG_TEXT = 'y'.repeat(1024 * 1024);

let player = null; // the shared player under test
let hostHandle = null; // a real host window's handle, for attach

// ---- Arguments ----

// Values whose conversion to text has no side effect, so the model can
// convert them itself.
const pureValue = fc.oneof(
  { arbitrary: fc.anything(), weight: 20 },
  { arbitrary: fc.double(), weight: 10 },
  { arbitrary: fc.constantFrom(-0, NaN, Infinity, -Infinity, 2 ** 31, 2 ** 53, -(2 ** 31) - 1, 2 ** 32 + 5), weight: 10 },
  { arbitrary: fc.bigInt(), weight: 10 },
  { arbitrary: fc.string({ unit: 'binary', maxLength: 12 }), weight: 10 },
  { arbitrary: fc.array(fc.constantFrom('a', '\0', '\uD800', '\uDFFF', 'é', '🎬', ' ', '"', '\\'), { maxLength: 6 }).map((parts) => parts.join('')), weight: 10 },
  { arbitrary: fc.constant(LONG_TEXT), weight: 1 },
  { arbitrary: fc.constantFrom(Symbol('s'), Object.create(null), () => 'a function', new Proxy({}, {}), new Date(0)), weight: 10 },
  { arbitrary: fc.uint8Array({ maxLength: 16 }).map((bytes) => Buffer.from(bytes)), weight: 10 },
  { arbitrary: fc.int16Array({ maxLength: 4 }), weight: 10 },
  { arbitrary: fc.float64Array({ maxLength: 2 }), weight: 10 },
  { arbitrary: fc.integer({ min: 0, max: 16 }).map((n) => new DataView(new ArrayBuffer(n))), weight: 5 },
  { arbitrary: fc.constantFrom('buffer', 'uint8', 'dataview').map(detachedView), weight: 5 },
);

// A Buffer, typed array or DataView over a transferred (detached) buffer.
function detachedView(kind) {
  const buffer = new ArrayBuffer(8);
  const view = kind === 'buffer' ? Buffer.from(buffer) : kind === 'uint8' ? new Uint8Array(buffer) : new DataView(buffer);
  structuredClone(buffer, { transfer: [buffer] });
  return view;
}

// Values with side effects: a toString that throws, or that calls the
// player under test with arguments of its own while it converts.
class Throwing {
  toString() { throw new RangeError('toString says no'); }
}
class Reentrant {
  constructor(method, args) { Object.assign(this, { method, args }); }
  toString() {
    try { player[this.method](...this.args); } catch { /* the inner call's own answer */ }
    return 'reentered';
  }
}
const sideEffectValue = fc.oneof(
  fc.constant(new Throwing()),
  fc.tuple(fc.constantFrom(...METHODS), fc.array(pureValue, { maxLength: 3 })).map(([method, args]) => new Reentrant(method, args)),
  fc.constant(new Proxy({}, { get() { throw new SyntaxError('trap says no'); } })),
);

// The first argument of attach: mostly things that could be a handle.
// Bytes 4 to 7 of a random handle are set so it names no X11 window: a
// random 32-bit id could name another test's window on the same display.
const handleValue = fc.oneof(
  fc.constant('host'),
  fc.uint8Array({ minLength: 0, maxLength: 16 }).map((bytes) => {
    const buffer = Buffer.from(bytes);
    if (buffer.length > 4) buffer[4] = 0xff;
    return buffer;
  }),
  pureValue,
);

const argumentList = (first) => fc.oneof(
  { arbitrary: fc.tuple(first, fc.array(fc.oneof({ arbitrary: pureValue, weight: 4 }, sideEffectValue), { maxLength: 8 })).map(([a, rest]) => [a, ...rest]), weight: 100 },
  { arbitrary: fc.constant([]), weight: 5 },
  { arbitrary: fc.constant(null).map(() => Array.from({ length: 10_000 }, (_, i) => `w${i}`)), weight: 1 },
);

const constructorArgs = fc.oneof(
  argumentList(pureValue),
  fc.tuple(fc.oneof(fc.constant(onEvent), pureValue, sideEffectValue), fc.array(pureValue, { maxLength: 3 })).map(([handler, rest]) => [{ onEvent: handler }, ...rest]),
);

const testCase = fc.oneof(
  ...['command', 'setProperty', 'getProperty', 'getRawProperty', 'resize'].map((method) => fc.record({ method: fc.constant(method), args: argumentList(pureValue) })),
  fc.record({ method: fc.constant('attach'), args: argumentList(handleValue), fresh: fc.boolean() }),
  fc.record({ method: fc.constant('constructor'), args: constructorArgs }),
);

// ---- The model ----

const hasSideEffects = (args) => args.some((a) => a instanceof Throwing || a instanceof Reentrant || (a !== null && typeof a === 'object' && isThrowingProxy(a)));
function isThrowingProxy(value) {
  try { void value.toString; return false; } catch { return true; }
}

// JavaScript's ToString of the value as libmpv receives it: UTF-8, so a
// lone surrogate arrives as U+FFFD. { error } when ToString throws (unlike
// String(), it does for a Symbol).
function textOf(value) {
  try {
    const text = `${value}`;
    return { text: Buffer.from(text, 'utf8').toString('utf8'), nul: text.includes('\0') };
  } catch (error) {
    return { error };
  }
}

const apiCalls = () => double.calls().filter((c) => c.fn !== 'mpv_wait_event');

function expectThrowsLike(call, error) {
  assert.throws(call, (thrown) => thrown instanceof Error && thrown.constructor === error.constructor);
}

// command: every word converted in order; the first failure throws; a NUL
// anywhere refuses the whole command.
function checkCommand(args) {
  const texts = args.map(textOf);
  const failed = texts.find((t) => t.error);
  if (failed) return expectThrowsLike(() => player.command(...args), failed.error);
  const status = player.command(...args);
  if (texts.some((t) => t.nul)) {
    assert.equal(status, ERROR.INVALID_PARAMETER);
    return assert.deepEqual(apiCalls(), []);
  }
  const calls = apiCalls();
  assert.deepEqual(calls.map((c) => [c.fn, ...c.args]), [['mpv_command_async', ...texts.map((t) => t.text)]]);
  assert.equal(status, args.length === 0 ? ERROR.INVALID_PARAMETER : 0);
}

// setProperty: -1 below two arguments; the value converted before the name.
function checkSetProperty(args) {
  if (args.length < 2) {
    assert.equal(player.setProperty(...args), -1);
    return assert.deepEqual(apiCalls(), []);
  }
  const [name, value] = [textOf(args[0]), textOf(args[1])];
  const failed = value.error ? value : name.error ? name : null;
  if (failed) return expectThrowsLike(() => player.setProperty(...args), failed.error);
  const status = player.setProperty(...args);
  if (name.nul || value.nul) {
    assert.equal(status, ERROR.INVALID_PARAMETER);
    return assert.deepEqual(apiCalls(), []);
  }
  assert.deepEqual(apiCalls().map((c) => [c.fn, ...c.args]), [['mpv_set_property_string', name.text, value.text]]);
  assert.equal(status, 0);
}

// getProperty and getRawProperty: null without a name or with a NUL; what
// libmpv returned, as text, otherwise.
function checkGetProperty(method, args) {
  if (args.length === 0) {
    assert.equal(player[method](), null);
    return assert.deepEqual(apiCalls(), []);
  }
  const name = textOf(args[0]);
  if (name.error) return expectThrowsLike(() => player[method](...args), name.error);
  const result = player[method](...args);
  if (name.nul) {
    assert.equal(result, null);
    return assert.deepEqual(apiCalls(), []);
  }
  const [get, ...rest] = apiCalls();
  assert.deepEqual([get.fn, ...get.args], ['mpv_get_property', name.text, FORMAT.STRING]);
  assert.equal(result, get.out);
  // A text libmpv returned goes back to it, and nothing else happens.
  assert.deepEqual(rest.map((c) => [c.fn, ...c.args]), get.out === null ? [] : [['mpv_free', get.out]]);
}

// An x64 HWND on Windows, a 32-bit X11 id on Linux.
const MIN_HANDLE_BYTES = process.platform === 'win32' ? 8 : 4;

// A detached DataView throws where a detached typed array answers 0.
function byteLengthOf(view) {
  try { return view.byteLength; } catch { return 0; }
}

// attach: false, touching nothing, unless the first argument is an
// ArrayBufferView big enough to hold a handle; otherwise a boolean, or a
// TypeError for a rectangle value that is not a number. A DataView throws
// Error('Invalid argument') whatever its size, before anything is touched
// (a known fault: see the DataView row of bad-input.test.js).
function checkAttach(target, args) {
  const first = args[0];
  const candidate = ArrayBuffer.isView(first) && !(first instanceof DataView) && byteLengthOf(first) >= MIN_HANDLE_BYTES;
  let result;
  try {
    result = target.attach(...args);
  } catch (error) {
    if (first instanceof DataView) {
      assert.equal(error.message, 'Invalid argument');
      return assert.deepEqual(apiCalls(), []);
    }
    assert.ok(candidate, 'only a handle that passed the checks gets to the rectangle');
    assert.ok(error instanceof TypeError, String(error));
    return;
  }
  assert.equal(typeof result, 'boolean');
  if (!candidate) {
    assert.equal(result, false);
    assert.deepEqual(apiCalls(), []);
  }
}

function checkResize(args) {
  try {
    assert.equal(player.resize(...args), null);
  } catch (error) {
    assert.ok(error instanceof TypeError, String(error));
  }
}

// The constructor: a player, or TypeError for missing options, or an Error
// from reading onEvent, or a plain Error; the handle it made is destroyed.
function checkConstructor(args) {
  let made;
  try {
    made = new MpvPlayer(...args);
  } catch (error) {
    assert.ok(error instanceof Error, String(error));
    assert.deepEqual(apiCalls().map((c) => c.fn), ['mpv_create', 'mpv_terminate_destroy']);
    return;
  }
  assert.ok(made instanceof MpvPlayer);
  assert.equal(typeof args[0]?.onEvent, 'function');
  assert.deepEqual(apiCalls().map((c) => c.fn), ['mpv_create']);
}

function resolveHandles(args) {
  return args.map((a) => (a === 'host' ? hostHandle : a));
}

function runCase({ method, args, fresh }) {
  args = resolveHandles(args);
  const target = method === 'attach' && fresh ? new MpvPlayer({ onEvent }) : player;
  double.clearCalls();
  if (hasSideEffects(args)) {
    // No model of what the side effects did: the answer only has to be one
    // the method can give.
    try {
      const result = method === 'constructor' ? new MpvPlayer(...args) : target[method](...args);
      assert.ok(['number', 'string', 'boolean', 'object'].includes(typeof result), typeof result);
    } catch (error) {
      assert.ok(error instanceof Error, String(error));
    }
    return;
  }
  if (method === 'command') return checkCommand(args);
  if (method === 'setProperty') return checkSetProperty(args);
  if (method === 'getProperty' || method === 'getRawProperty') return checkGetProperty(method, args);
  if (method === 'attach') return checkAttach(target, args);
  if (method === 'resize') return checkResize(args);
  return checkConstructor(args);
}

test(`${RUNS} random argument lists: documented answers, nothing left behind`, { timeout: 30 * 60_000 }, async () => {
  double.reset();
  const hostId = host.create(160, 120);
  hostHandle = host.handle(hostId);
  player = new MpvPlayer({ onEvent });
  assert.equal(player.attach(hostHandle, 0, 0, 32, 32), true);

  try {
    fc.assert(fc.property(testCase, (c) => { runCase(c); }), { numRuns: RUNS, includeErrorInReport: true });
  } finally {
    // A live player would keep this process running.
    player = null;
    hostHandle = null;
  }
  assert.ok(await collectUntil(() => double.liveHandles() === 0, 200), 'every player was collected');
  assert.equal(double.unfreedStrings(), 0, 'every text libmpv returned was freed');
  host.destroy(hostId);
});
