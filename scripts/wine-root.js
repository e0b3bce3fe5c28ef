'use strict';
// The Debian trixie root that Wine 10 runs from: made once with mmdebstrap,
// kept as tar + zstd in the cache outside the clone, unpacked beside it.
//
// Why a root of its own: bookworm's Wine 8 draws neither OpenGL nor
// Direct3D 11 into a child window, and its HLSL compiler rejects what
// SPIRV-Cross emits for libplacebo; trixie's Wine 10 does all of it. The
// host stays bookworm, so Wine 10 and the Mesa it draws with (llvmpipe) come
// from trixie's archive into a folder that wine-env.js enters with chroot.
//
// The cache key is a hash of this file, which holds the package list, the
// suite and the mirror: a changed list makes a new root. The tarball is what
// a CI cache should keep; the unpacked tree is only a copy of it, made again
// in seconds, and a new key leaves older roots alone (another checkout may
// still use them).
const { spawnSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');

const SUITE = 'trixie';
const MIRROR = 'http://deb.debian.org/debian';
const PACKAGES = [
  'wine', 'wine64',                                          // Wine 10, 64-bit only
  'libgl1', 'libgl1-mesa-dri', 'libglx-mesa0', 'libegl1',    // OpenGL through Mesa's llvmpipe
  'libvulkan1',
  'libxcomposite1', 'libxcursor1', 'libxfixes3', 'libxi6',   // what winex11.drv loads at run time
  'libxinerama1', 'libxrandr2', 'libxrender1', 'libxxf86vm1',
  'libdbus-1-3', 'libgnutls30t64',
  'fonts-liberation', 'fonts-wine',
];

// No sound card on a test machine: ALSA's default device swallows what it
// is given, so that Windows audio finds a device to open.
const ASOUND_CONF = 'pcm.!default { type null }\n';

function cacheDir() {
  const base = process.env.LUMERACK_MPV_CACHE ?? path.join(process.env.HOME ?? '/root', '.cache', 'lumerack-mpv');
  return path.join(base, 'wine10');
}

function rootKey() {
  return crypto.createHash('sha256').update(fs.readFileSync(__filename)).digest('hex').slice(0, 16);
}

function rootPaths(key = rootKey()) {
  const dir = cacheDir();
  return { key, tree: path.join(dir, `root-${key}`), tarball: path.join(dir, `root-${key}.tar.zst`) };
}

function seconds(since) {
  return (Number(process.hrtime.bigint() - since) / 1e9).toFixed(1);
}

function run(command, args, { log } = {}) {
  const output = log ? fs.openSync(log, 'a') : 'inherit';
  try {
    const result = spawnSync(command, args, { stdio: ['ignore', output, output] });
    if (result.error) throw result.error;
    if (result.status !== 0) {
      throw new Error(`${command} exited with ${result.status}${log ? ` (see ${log})` : ''}`);
    }
  } finally {
    if (log) fs.closeSync(output);
  }
}

function checkRoot() {
  if (process.getuid() !== 0) {
    throw new Error('the Wine 10 root needs root: mmdebstrap, mount and chroot (run as root, e.g. with sudo -E)');
  }
}

// mmdebstrap into a folder of this process's own, which is renamed into
// place only when whole: a run cut short, or two made at once, never leave
// a half root where the next run would trust it.
function makeTree(tree, log) {
  const scratch = `${tree}.making-${process.pid}`;
  return intoScratch(scratch, () => {
    run('mmdebstrap', [
      '--variant=apt', `--include=${PACKAGES.join(',')}`, SUITE, scratch, `deb ${MIRROR} ${SUITE} main`,
    ], { log });
    fs.writeFileSync(path.join(scratch, 'etc', 'asound.conf'), ASOUND_CONF);
  });
}

// Fills a fresh scratch folder; a failure removes what it left.
function intoScratch(scratch, fill) {
  fs.rmSync(scratch, { recursive: true, force: true });
  try {
    fill();
  } catch (error) {
    fs.rmSync(scratch, { recursive: true, force: true });
    throw error;
  }
  return scratch;
}

function pack(tree, tarball, log) {
  const partial = `${tarball}.${process.pid}`;
  try {
    run('tar', ['--numeric-owner', '-I', 'zstd -T0 -3', '-C', tree, '-cf', partial, '.'], { log });
  } catch (error) {
    fs.rmSync(partial, { force: true });
    throw error;
  }
  fs.renameSync(partial, tarball);
}

function unpack(tarball, tree, log) {
  const scratch = `${tree}.unpacking-${process.pid}`;
  return intoScratch(scratch, () => {
    fs.mkdirSync(scratch, { recursive: true });
    run('tar', ['--numeric-owner', '-I', 'zstd -T0', '-C', scratch, '-xpf', tarball], { log });
  });
}

// Renames a finished folder into place, unless another run got there first.
function settle(scratch, tree) {
  try {
    fs.renameSync(scratch, tree);
  } catch (error) {
    if (!fs.existsSync(tree)) throw error;
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}

// Returns the root's folder, making or unpacking it first when needed, and
// says what it did and how long it took.
function ensureWineRoot() {
  const { key, tree, tarball } = rootPaths();
  if (fs.existsSync(tree)) return { root: tree, key };
  checkRoot();
  fs.mkdirSync(path.dirname(tree), { recursive: true });
  const log = path.join(path.dirname(tree), `root-${key}.log`);
  fs.writeFileSync(log, '');

  if (fs.existsSync(tarball)) {
    const started = process.hrtime.bigint();
    settle(unpack(tarball, tree, log), tree);
    console.log(`wine root: unpacked ${path.basename(tarball)} in ${seconds(started)} s`);
    return { root: tree, key };
  }

  let started = process.hrtime.bigint();
  console.log(`wine root: making a ${SUITE} root with Wine (mmdebstrap, log in ${log})`);
  const scratch = makeTree(tree, log);
  console.log(`wine root: made in ${seconds(started)} s`);
  started = process.hrtime.bigint();
  pack(scratch, tarball, log);
  console.log(`wine root: cached as ${tarball} (${(fs.statSync(tarball).size / 2 ** 20).toFixed(0)} MiB) in ${seconds(started)} s`);
  settle(scratch, tree);
  return { root: tree, key };
}

module.exports = { ensureWineRoot, rootPaths, ASOUND_CONF, PACKAGES };

if (require.main === module) {
  try {
    console.log(ensureWineRoot().root);
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}
