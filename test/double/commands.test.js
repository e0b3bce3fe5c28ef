'use strict';
// command, setProperty, getProperty and getRawProperty: what reaches libmpv
// (the double records it) and what comes back.
const double = require('../../testkit/double');
const test = require('node:test');
const assert = require('node:assert/strict');
const addon = require('../../testkit/addon');
const { collect, collectUntil } = require('../../testkit/gc');

const { MpvPlayer } = addon.load();
const { ERROR } = double;
const onEvent = () => {};

const apiCalls = () => double.calls().filter((c) => c.fn !== 'mpv_wait_event');
const callsOf = (fn) => double.calls().filter((c) => c.fn === fn);

// An object whose conversion to text is recorded in `log`.
function spy(log, text) {
  return { toString() { log.push(text); return text; } };
}

let player;
test.beforeEach(() => {
  double.reset();
  player = new MpvPlayer({ onEvent });
  double.clearCalls();
});
test.after(() => {
  player = null;
  return collect();
});

test('command passes each argument as one word, converted to text', () => {
  const cases = [
    { args: ['loadfile', '/media/clip one.mp4'], words: ['loadfile', '/media/clip one.mp4'] },
    { args: ['seek', 10.5, 'absolute'], words: ['seek', '10.5', 'absolute'] },
    { args: ['set', 'pause', true], words: ['set', 'pause', 'true'] },
    { args: ['x', undefined, null, -0, 1e21], words: ['x', 'undefined', 'null', '0', '1e+21'] },
    { args: [{ toString: () => 'from toString' }, ['a', 'b']], words: ['from toString', 'a,b'] },
    { args: ['show-text', 'ünïcødé ✓ 日本'], words: ['show-text', 'ünïcødé ✓ 日本'] },
    { args: [], words: [] },
    { args: Array.from({ length: 50 }, (_, i) => `w${i}`), words: Array.from({ length: 50 }, (_, i) => `w${i}`) },
  ];
  for (const { args, words } of cases) {
    double.clearCalls();
    const status = player.command(...args);
    const [call] = callsOf('mpv_command_async');
    assert.deepEqual(call.args, words);
    assert.equal(call.id, 0, 'reply id 0');
    assert.equal(status, call.ret, 'libmpv\'s status comes back');
  }
});

test('libmpv\'s status comes back as a number, refusals included', () => {
  for (const status of [0, 3, ERROR.INVALID_PARAMETER, ERROR.COMMAND]) {
    double.forceStatus('mpv_command_async', status);
    double.forceStatus('mpv_set_property_string', status);
    assert.equal(player.command('stop'), status);
    assert.equal(player.setProperty('pause', 'yes'), status);
  }
});

test('setProperty converts the value before the name and ignores a third argument', () => {
  const log = [];
  assert.equal(player.setProperty(spy(log, 'volume'), spy(log, '50'), spy(log, 'third')), 0);
  assert.deepEqual(log, ['50', 'volume']);
  assert.deepEqual(callsOf('mpv_set_property_string').map((c) => c.args), [['volume', '50']]);
  // The count of arguments decides, not their values.
  player.setProperty('title', undefined);
  assert.deepEqual(callsOf('mpv_set_property_string')[1].args, ['title', 'undefined']);
});

test('too few arguments: -1 or null, nothing converted, libmpv not called', () => {
  const log = [];
  assert.equal(player.setProperty(), -1);
  assert.equal(player.setProperty(spy(log, 'pause')), -1);
  assert.equal(player.getProperty(), null);
  assert.equal(player.getRawProperty(), null);
  assert.deepEqual(log, []);
  assert.deepEqual(apiCalls(), []);
});

test('getProperty reads through MPV_FORMAT_STRING and frees what libmpv returned', () => {
  const unfreed = double.unfreedStrings();
  player.setProperty('empty', '');
  player.setProperty('title', 'Ünïcode ✓');
  const cases = [['title', 'Ünïcode ✓'], ['empty', ''], ['unknown-name', null], [undefined, null]];
  for (const [name, expected] of cases) {
    assert.equal(player.getProperty(name), expected, String(name));
    assert.equal(player.getRawProperty(name), expected, `getRawProperty(${name})`);
  }
  assert.deepEqual(callsOf('mpv_get_property').map((c) => c.args), cases.flatMap(([name]) => [[String(name), 1], [String(name), 1]]));
  assert.equal(double.unfreedStrings(), unfreed, 'every string was given back with mpv_free');
  double.forceStatus('mpv_get_property', ERROR.PROPERTY_UNAVAILABLE);
  assert.equal(player.getProperty('title'), null, 'a negative status gives null');
});

// libmpv reads text up to its first NUL: "clip.mp4\0.txt" would load
// clip.mp4, which is not the name the caller checked.
test('a word, name or value holding a NUL is refused and libmpv is not called', () => {
  const refusals = [
    () => player.command('loadfile', 'clip.mp4\0.txt'),
    () => player.command('loadfile\0x'),
    () => player.setProperty('pause\0x', 'yes'),
    () => player.setProperty('pause', 'yes\0no'),
  ];
  for (const refuse of refusals) assert.equal(refuse(), ERROR.INVALID_PARAMETER, refuse.toString());
  assert.equal(player.getProperty('pause\0x'), null);
  assert.equal(player.getRawProperty('pause\0x'), null);
  assert.deepEqual(apiCalls(), []);
});

test('an argument that cannot be converted throws and stops the call', () => {
  const log = [];
  const thrower = { toString() { throw new RangeError('no text for you'); } };
  const cases = [
    { call: () => player.command('a', Symbol('s'), spy(log, 'later')), error: TypeError },
    { call: () => player.command(thrower, spy(log, 'later')), error: RangeError },
    { call: () => player.setProperty(spy(log, 'name'), Symbol('v')), error: TypeError },
    { call: () => player.setProperty(Symbol('n'), spy(log, 'value')), error: TypeError },
    { call: () => player.getProperty(Object.create(null)), error: TypeError },
    { call: () => player.getRawProperty(thrower), error: RangeError },
  ];
  for (const { call, error } of cases) assert.throws(call, error, call.toString());
  assert.deepEqual(log, ['value'], 'only the value converted before a bad name');
  assert.deepEqual(apiCalls(), []);
});

test('a conversion that calls the same player runs to its end first', () => {
  const reentrant = { toString: () => { player.setProperty('inner', 'call'); return 'outer'; } };
  player.command('first', reentrant, 'last');
  assert.deepEqual(apiCalls().map((c) => [c.fn, ...c.args]), [
    ['mpv_set_property_string', 'inner', 'call'],
    ['mpv_command_async', 'first', 'outer', 'last'],
  ]);
});

test('a player without an mpv handle answers -1 or null and converts nothing', () => {
  double.failCreate(1);
  const orphan = new MpvPlayer({ onEvent });
  const log = [];
  assert.equal(orphan.command(spy(log, 'a')), -1);
  assert.equal(orphan.setProperty(spy(log, 'b'), spy(log, 'c')), -1);
  assert.equal(orphan.getProperty(spy(log, 'd')), null);
  assert.equal(orphan.getRawProperty(spy(log, 'e')), null);
  assert.equal(orphan.resize(0, 0, 1, 1), null);
  assert.deepEqual(log, []);
  assert.deepEqual(apiCalls().map((c) => c.fn), ['mpv_create']);
});

test('construction: one handle per player, destroyed again when new throws, finalised once', async () => {
  double.clearCalls();
  assert.throws(() => MpvPlayer({ onEvent }), TypeError);
  assert.deepEqual(double.calls(), [], 'a call without new creates nothing');

  for (const bad of [[], [null], [{}], [{ onEvent: 5 }], [{ get onEvent() { throw new Error('x'); } }]]) {
    double.clearCalls();
    assert.throws(() => new MpvPlayer(...bad));
    const calls = double.calls();
    assert.deepEqual(calls.map((c) => c.fn), ['mpv_create', 'mpv_terminate_destroy']);
    assert.equal(calls[1].h, calls[0].h);
  }
  await collect();
  double.clearCalls();
  player = null;
  assert.ok(await collectUntil(() => double.liveHandles() === 0));
  await collect();
  assert.deepEqual(double.calls().map((c) => c.fn), ['mpv_terminate_destroy'], 'the collected player only, and only once');
});
