'use strict';
// How long collecting a dropped player holds the JavaScript thread. A
// player has no close(): the host finalises it after a collection, and its
// destructor ends libmpv's handle and destroys its video window there.
//
// A timed collection is one full collection and a few loop turns (the host
// may run native finalisers in a turn after the collection itself); the
// thread does nothing else meanwhile, so its length is what the thread was
// held. What a player's finaliser holds it is the timed collection after
// the drop less one with nothing to finalise, taken just before.
const { turns } = require('./harness');

const TURNS = 8;

async function timedCollectionNs() {
  const start = process.hrtime.bigint();
  globalThis.gc();
  await turns(TURNS);
  return Number(process.hrtime.bigint() - start);
}

// `drop()` lets go of the last references to the players; `gone()` tells
// whether they have been torn down. Resolves to the ns the finalisers held
// the thread, or throws when a player outlived the collection.
async function finaliserHeldNs(drop, gone) {
  const baseline = await timedCollectionNs();
  drop();
  const held = await timedCollectionNs();
  if (!gone()) throw new Error('a dropped player outlived its collection');
  return held - baseline;
}

// For many players at once: from the drop to the moment all are torn down,
// collecting until then; resolves to the elapsed ns.
async function collectAllNs(drop, gone, rounds = 50) {
  const start = process.hrtime.bigint();
  drop();
  for (let round = 0; round < rounds; round++) {
    globalThis.gc();
    await turns(1);
    if (gone()) return Number(process.hrtime.bigint() - start);
  }
  throw new Error('dropped players outlived their collection');
}

module.exports = { finaliserHeldNs, collectAllNs };
