'use strict';
// Collection for tests run with --expose-gc. The host runs native finalisers
// after the collection itself, so give it a few turns of the loop.
const { setImmediate: nextTurn } = require('node:timers/promises');

async function collect(rounds = 4) {
  for (let i = 0; i < rounds; i++) {
    globalThis.gc();
    await nextTurn();
  }
}

// Collects until `done()` holds or the rounds run out; returns done().
async function collectUntil(done, rounds = 50) {
  for (let i = 0; i < rounds && !done(); i++) await collect(1);
  return done();
}

module.exports = { collect, collectUntil };
