'use strict';
// Debian roots of the project's own (the one Wine 10 runs from, the one the
// Windows libmpv is built in): made once with mmdebstrap, kept as tar + zstd
// in the cache outside the clone, unpacked beside the tarball.
//
// A root is described by a recipe: { name, suite, variant, packages, files },
// where files maps paths inside the root to what they hold. The cache key is
// a hash of the recipe, the mirror and of how a root is made (makeTree): a
// changed package list makes a new root. The tarball is what a CI cache
// should keep; the unpacked tree is only a copy of it, made again in
// seconds, and a new key leaves older roots alone (another checkout may
// still use them).
const { spawnSync } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const path = require('node:path');
const { cacheRoot } = require('../../testkit/paths');

const MIRROR = 'http://deb.debian.org/debian';

function rootKey(recipe) {
  return crypto.createHash('sha256')
    .update(JSON.stringify({ ...recipe, mirror: MIRROR }))
    .update(makeTree.toString())
    .digest('hex').slice(0, 16);
}

function rootPaths(recipe, key = rootKey(recipe)) {
  const dir = path.join(cacheRoot(), recipe.name);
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

function checkRoot(recipe) {
  if (process.getuid() !== 0) {
    throw new Error(`the ${recipe.name} root needs root: mmdebstrap, mount and chroot (run as root, e.g. with sudo -E)`);
  }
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

// mmdebstrap into a folder of this process's own, which is renamed into
// place only when whole: a run cut short, or two made at once, never leave
// a half root where the next run would trust it.
function makeTree(recipe, tree, log) {
  const scratch = `${tree}.making-${process.pid}`;
  return intoScratch(scratch, () => {
    run('mmdebstrap', [
      `--variant=${recipe.variant}`, `--include=${recipe.packages.join(',')}`, recipe.suite, scratch,
      `deb ${MIRROR} ${recipe.suite} main`,
    ], { log });
    for (const [file, text] of Object.entries(recipe.files ?? {})) {
      fs.mkdirSync(path.dirname(path.join(scratch, file)), { recursive: true });
      fs.writeFileSync(path.join(scratch, file), text);
    }
  });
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

// Returns the root's folder and key, making or unpacking it first when
// needed, and says what it did and how long it took (on stderr with
// { quiet: true }, for callers that read the folder from stdout).
function ensureRoot(recipe, { quiet = false } = {}) {
  const say = quiet ? console.error : console.log;
  const { key, tree, tarball } = rootPaths(recipe);
  if (fs.existsSync(tree)) return { root: tree, key };
  checkRoot(recipe);
  fs.mkdirSync(path.dirname(tree), { recursive: true });
  const log = path.join(path.dirname(tree), `root-${key}.log`);
  fs.writeFileSync(log, '');

  if (fs.existsSync(tarball)) {
    const started = process.hrtime.bigint();
    settle(unpack(tarball, tree, log), tree);
    say(`${recipe.name} root: unpacked ${path.basename(tarball)} in ${seconds(started)} s`);
    return { root: tree, key };
  }

  settle(makeAndPack(recipe, { tree, tarball, log, say }), tree);
  return { root: tree, key };
}

// Makes the root in a scratch folder and packs it into the cache's tarball;
// returns the scratch folder.
function makeAndPack(recipe, { tree, tarball, log, say }) {
  let started = process.hrtime.bigint();
  say(`${recipe.name} root: making a ${recipe.suite} root (mmdebstrap, log in ${log})`);
  const scratch = makeTree(recipe, tree, log);
  say(`${recipe.name} root: made in ${seconds(started)} s`);
  started = process.hrtime.bigint();
  pack(scratch, tarball, log);
  say(`${recipe.name} root: cached as ${tarball} (${(fs.statSync(tarball).size / 2 ** 20).toFixed(0)} MiB) in ${seconds(started)} s`);
  return scratch;
}

// For a root that is used once and thrown away (one that a run installs
// packages into): only the tarball is kept, made first when the cache has
// none, and each run unpacks it afresh into `tree` (unpackRoot).
function ensureTarball(recipe) {
  const { key, tree, tarball } = rootPaths(recipe);
  if (fs.existsSync(tarball)) return { tarball, key };
  checkRoot(recipe);
  fs.mkdirSync(path.dirname(tree), { recursive: true });
  const log = path.join(path.dirname(tree), `root-${key}.log`);
  fs.writeFileSync(log, '');
  fs.rmSync(makeAndPack(recipe, { tree, tarball, log, say: console.log }), { recursive: true, force: true });
  return { tarball, key };
}

function unpackRoot(tarball, tree) {
  fs.mkdirSync(tree, { recursive: true });
  run('tar', ['--numeric-owner', '-I', 'zstd -T0', '-C', tree, '-xpf', tarball]);
}

// For command lines: prints the root's folder (and only that) on stdout,
// or with --key only the cache key, without making the root.
function main(recipe) {
  try {
    if (process.argv.includes('--key')) {
      console.log(rootKey(recipe));
      return;
    }
    console.log(ensureRoot(recipe, { quiet: true }).root);
  } catch (error) {
    console.error(error.message);
    process.exit(1);
  }
}

module.exports = { ensureRoot, ensureTarball, unpackRoot, main };
