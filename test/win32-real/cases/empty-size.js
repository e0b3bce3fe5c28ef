// Players attached with a width or height of 0 or less, then given a file,
// then resized to a real rectangle, one after another in host windows of
// their own. The environment's LUMERACK_CASE is { sizes, rect }: sizes as
// test/support/video-sizes.js's EMPTY, rect where each is resized to.
const { MpvPlayer, real, host, report } = require('../../support/real-case');
const { waitFor } = require('../../../testkit/playback');
const { collectUntil } = require('../../../testkit/gc');

const { sizes, rect } = JSON.parse(process.env.LUMERACK_CASE);

// Only plain functions make and drop a player: a suspended async function
// could keep it reachable.
const slot = [];
function attachAndLoad(hostId, { width, height }) {
  const player = new MpvPlayer({ onEvent() {} });
  slot[0] = player;
  let threw = null;
  try {
    player.attach(host.handle(hostId), 10, 10, width, height);
  } catch (error) {
    threw = error.name;
  }
  return { threw, loaded: player.command('loadfile', real.mediaFile('pattern.mp4')) };
}
const read = (name) => slot[0].getProperty(name);
const playing = () => waitFor(() => Number(read('time-pos')) > 0.2, { what: 'playback' }).then(() => true, () => false);
const drop = () => { slot[0] = null; };

(async () => {
  const results = [];
  for (const size of sizes) {
    const hostId = real.hostWindow();
    const { threw, loaded } = attachAndLoad(hostId, size);
    const [child] = host.children(hostId);
    const atAttach = host.geometry(child);
    const played = await playing();
    const state = { path: read('path'), idle: read('idle-active') };
    slot[0].resize(rect.x, rect.y, rect.width, rect.height);
    const shown = await real.videoOver(hostId, rect).then(({ colours, foreignOutside }) => ({ colours, foreignOutside }), (error) => ({ error: error.message }));
    results.push({ label: size.label, threw, loaded, atAttach, played, ...state, shown });
    // Each as it comes, for a run that goes no further.
    console.log(`${size.label}: ${JSON.stringify(results.at(-1))}`);
    drop();
    await collectUntil(() => host.children(hostId).length === 0, 200);
    host.destroy(hostId);
  }
  report(results);
})();
