'use strict';
// What the scripts download into the cache is staged in the cache's own
// folder: a cold cache that is a mount of its own (CI's root binds it in;
// a tmpfs, a bind mount) fills without a rename across file systems
// (EXDEV), and a download cut short leaves nothing that looks complete.
// The case runs in a mount namespace of its own, with a tmpfs as the
// cache and TMPDIR outside it.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { EXIT_LINE_ARGS, childStatus } = require('../support/exit-status');
const { VERSIONS } = require('../../scripts/lib/node-downloads');

// As root, a mount namespace; otherwise a user namespace with one, where
// the system allows them.
const UNSHARE = process.getuid?.() === 0 ? ['--mount', '--propagation', 'private'] : ['--user', '--map-root-user', '--mount', '--propagation', 'private'];
const unshareWorks = spawnSync('unshare', [...UNSHARE, 'true']).status === 0;

test('the downloads the scripts cache fill a cold cache on a mount of its own', {
  skip: unshareWorks ? false : `unshare ${UNSHARE.join(' ')} is not allowed here`,
  timeout: 10 * 60_000,
}, (t) => {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-cold-cache-'));
  t.after(() => fs.rmSync(scratch, { recursive: true, force: true }));
  const cache = path.join(scratch, 'cache');
  const tmp = path.join(scratch, 'tmp');
  fs.mkdirSync(cache);
  fs.mkdirSync(tmp);
  const env = { ...process.env, LUMERACK_MPV_CACHE: cache, LUMERACK_WINE_NODE_DIR: path.join(cache, 'wine-node'), TMPDIR: tmp };
  const child = spawnSync('unshare', [...UNSHARE, '--', 'sh', '-c', 'mount -t tmpfs tmpfs "$LUMERACK_MPV_CACHE" && exec "$@"', 'sh',
    process.execPath, ...EXIT_LINE_ARGS, path.join(__dirname, 'cases', 'cold-cache.js')], { env, encoding: 'utf8', timeout: 9 * 60_000 });
  const result = childStatus(child);
  assert.equal(result.status, 0, `${result.stdout}\n${child.stderr}`);
  const report = JSON.parse(result.stdout.trim().split('\n').pop());
  t.diagnostic(JSON.stringify(report));

  assert.equal(report.renameIntoCache, 'EXDEV', 'the cache is another file system than TMPDIR');
  assert.deepEqual(report.failedFill, { error: 'cut short', left: [] }, 'a fill cut short leaves nothing');
  assert.match(report.npm, /^\d+\.\d+\.\d+$/, 'the platform npm runs');
  assert.equal(report.node, `v${VERSIONS[0]}`);
  assert.ok(report.nodeExe > 10 * 2 ** 20, 'node.exe is whole');
  assert.deepEqual(report.names.filter((name) => name.includes('.staging-')), [], 'no scratch folder stays');
  // What ends up where is in the cache's own folder, not TMPDIR's.
  assert.deepEqual(fs.readdirSync(cache), [], 'the tmpfs went with the namespace');
});
