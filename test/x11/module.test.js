'use strict';
// Loading the module and the shape of the class it exports.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const addon = require('../../testkit/addon');
const { nodeApiEntryPoints } = require('../../scripts/lib/node-api-entry-points');

const { MpvPlayer } = addon.load();
const METHODS = ['command', 'setProperty', 'getProperty', 'getRawProperty', 'attach', 'resize'];

test('the module file exports only the two Node-API entry points', { skip: process.platform !== 'linux' }, () => {
  const table = execFileSync('readelf', ['--dyn-syms', '--wide', addon.addonPath()], { encoding: 'utf8' });
  const exported = table
    .split('\n')
    .map((line) => line.trim().split(/\s+/))
    .filter((cols) => cols.length >= 8 && cols[6] !== 'UND' && /^(FUNC|OBJECT|IFUNC|TLS)$/.test(cols[3]))
    .map((cols) => cols[7].split('@')[0])
    .sort();
  assert.deepEqual(exported, nodeApiEntryPoints());
});

test('the module asks for Node-API version 8, on every call', () => {
  const helper = require('../../testkit/helper');
  for (let i = 0; i < 3; i++) assert.equal(helper.load().moduleApiVersion(addon.addonPath()), 8);
});

test('require gives the exports object with the MpvPlayer class and nothing else', () => {
  const exportsObject = require('../../lib/index.js');
  // lib/index.js always loads the package's own build; a run against
  // another one (the sanitizer build) checks that file's exports instead.
  const packageBuild = require('../../testkit/paths').linux.addon;
  const expected = addon.addonPath() === packageBuild ? addon.load() : require.cache[packageBuild].exports;
  assert.equal(exportsObject, expected, 'lib/index.js hands out the very same exports object');
  assert.deepEqual(Object.keys(exportsObject), ['MpvPlayer']);
  assert.equal(typeof MpvPlayer, 'function');
  assert.equal(MpvPlayer.name, 'MpvPlayer');
});

test('the prototype carries the six methods in order, fixed and hidden', () => {
  const names = Object.getOwnPropertyNames(MpvPlayer.prototype).filter((name) => name !== 'constructor');
  assert.deepEqual(names, METHODS);
  assert.deepEqual(Object.keys(MpvPlayer.prototype), []);
  for (const name of METHODS) {
    const descriptor = Object.getOwnPropertyDescriptor(MpvPlayer.prototype, name);
    assert.equal(typeof descriptor.value, 'function', name);
    assert.deepEqual([descriptor.writable, descriptor.enumerable, descriptor.configurable], [false, false, false], name);
  }
  const original = MpvPlayer.prototype.command;
  assert.throws(() => { MpvPlayer.prototype.command = () => 0; }, TypeError);
  assert.throws(() => { delete MpvPlayer.prototype.command; }, TypeError);
  assert.equal(MpvPlayer.prototype.command, original);
  // What every native (sloppy-mode) function carries.
  const ordinaryFunctionProperties = ['length', 'name', 'prototype', 'arguments', 'caller'];
  const statics = Object.getOwnPropertyNames(MpvPlayer).filter((n) => !ordinaryFunctionProperties.includes(n));
  assert.deepEqual(statics, [], 'no static methods or properties');
});

test('calling the class without new throws and reads nothing', () => {
  let reads = 0;
  const options = { get onEvent() { reads++; return () => {}; } };
  assert.throws(() => MpvPlayer(options), { name: 'TypeError', message: "Class constructors cannot be invoked without 'new'" });
  assert.equal(reads, 0);
});

test('a method called on an object that is not a player throws', () => {
  for (const name of METHODS) {
    assert.throws(() => MpvPlayer.prototype[name].call({}, 'x', 'y'), Error, name);
    assert.throws(() => MpvPlayer.prototype[name].call(Object.create(MpvPlayer.prototype)), Error, name);
  }
});
