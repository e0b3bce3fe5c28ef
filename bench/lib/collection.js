'use strict';
// How long collecting a dropped player holds the JavaScript thread. A
// player has no close(): the host finalises it after a collection, and its
// destructor ends libmpv's handle and destroys its video window there.
//
// A timed collection is one full collection, then a few loop turns: Node
// runs the add-on's finalisers in the first turn after the collection
// (Node 20 measured so), and the thread does nothing else meanwhile, so the
// turns' length is what the finalisers held it. The collection itself is
// the host's cost whoever is collected (2-4 ms here, varying by more than a
// released player's finaliser takes), so it counts only where a host runs
// the finalisers inside it. What a player's finaliser holds the thread is
// a timed collection after the drop less one with nothing to finalise,
// taken just before.
const { turns } = require('./harness');

const TURNS = 8;

async function timedCollection(gone) {
  const start = process.hrtime.bigint();
  globalThis.gc();
  const collected = process.hrtime.bigint();
  const goneInCollection = gone();
  const turnsStart = process.hrtime.bigint();
  await turns(TURNS);
  const end = process.hrtime.bigint();
  return { collectionNs: Number(collected - start), turnsNs: Number(end - turnsStart), goneInCollection };
}

// `drop()` lets go of the last references to the players; `gone()` tells
// whether they have been torn down. Resolves to the ns the finalisers held
// the thread, or throws when a player outlived the collection.
async function finaliserHeldNs(drop, gone) {
  const baseline = await timedCollection(() => false);
  drop();
  const after = await timedCollection(gone);
  if (!gone()) throw new Error('a dropped player outlived its collection');
  const held = after.turnsNs - baseline.turnsNs;
  return after.goneInCollection ? held + after.collectionNs - baseline.collectionNs : held;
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
