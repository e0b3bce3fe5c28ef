'use strict';
// A playing player dropped and collected: prints 'alive' and how many
// children its host window has left.
const { playing } = require('./video-playing');

(async () => {
  let session = await playing();
  const hostId = session.hostId;
  session = null;
  for (let i = 0; i < 20; i++) { gc(); await new Promise((r) => setImmediate(r)); }
  const host = require('../../../testkit/host-window');
  console.log('alive', host.children(hostId).length);
})();
