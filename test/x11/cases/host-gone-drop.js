'use strict';
// The host window destroyed and the player dropped, then DELAY_MS
// milliseconds and collections: prints whether the player was collected
// within 5 s, and ends with status 4.
const { setTimeout: sleep } = require('node:timers/promises');
const { collected, played, destroyHostAndDrop, collectNow } = require('./host-gone-playing');

played.then(async () => {
  destroyHostAndDrop();
  await sleep(Number(process.env.DELAY_MS));
  await collectNow();
  console.log(await Promise.race([collected, sleep(5000).then(() => 'not collected')]));
  process.exitCode = 4;
});
