'use strict';
// npm run test:trixie: the README's setup and test commands, as a newcomer
// types them, on a fresh Debian 13 (trixie: mpv 0.40, Node.js 20), so that
// a change that breaks the suite there shows on a Debian 12 machine too.
//
//   node scripts/test-trixie.js [--keep]
//
// Run as root (mount and PID namespaces, chroot). A minimal trixie root
// (TEST_TRIXIE_ROOT: mmdebstrap --variant=minbase with ca-certificates) is
// made once and kept as a tarball in the cache; each run unpacks it afresh
// into a temporary folder, copies this checkout's files into it (all but
// what .gitignore leaves out: no node_modules, no build/, so nothing built
// for one release reaches the other; uncommitted changes are tested too),
// enters it with scripts/enter-root.sh as .ci/run enters CI's root (the
// machine's trusted certificates copied in and the CA variables passed, the
// cache folder bound, npm's cache in it) and runs there
//
//   bash scripts/install-deps.sh && npm ci && npm test
//
// each command timed. The root is removed afterwards, unless --keep (then
// its folder is printed). It nests: .ci/steps runs it inside CI's own
// bookworm root.
const { spawn, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { ensureTarball, unpackRoot } = require('./lib/debian-root');
const { TEST_TRIXIE_ROOT } = require('./lib/trixie-root');
const { root, cacheRoot, tools } = require('../testkit/paths');

// Where the checkout's copy lives inside the root.
const CHECKOUT = '/root/lumerack-mpv';
const CA_VARIABLES = ['NODE_EXTRA_CA_CERTS', 'SSL_CERT_FILE', 'SSL_CERT_DIR', 'GIT_SSL_CAINFO', 'CURL_CA_BUNDLE', 'REQUESTS_CA_BUNDLE'];

// The README's commands, each timed, in a shell of the root.
const STEPS = `set -eu
cd ${CHECKOUT}
timed() { start=$(date +%s); "$@"; echo "[trixie] $* took $(( $(date +%s) - start )) s"; }
timed bash scripts/install-deps.sh
timed npm ci
timed npm test
`;

// Copies a file of the machine's to the same path in the root. What the root
// has there goes first: a symbolic link there would point the copy out of
// the root, onto the machine's own files.
function copyInto(tree, file) {
  if (!fs.existsSync(file)) return;
  const target = path.join(tree, file);
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.rmSync(target, { force: true });
  fs.copyFileSync(file, target);
}

// What .ci/run does to its root: name servers, the machine's certificates,
// and dpkg told not to sync or unpack documentation in a root thrown away.
function prepareRoot(tree) {
  copyInto(tree, '/etc/resolv.conf');
  const local = '/usr/local/share/ca-certificates';
  if (fs.existsSync(local)) {
    for (const name of fs.readdirSync(local).filter((n) => n.endsWith('.crt'))) copyInto(tree, path.join(local, name));
  }
  copyInto(tree, '/etc/ssl/certs/ca-certificates.crt');
  for (const name of CA_VARIABLES) {
    const file = process.env[name];
    if (file && fs.existsSync(file) && fs.statSync(file).isFile() && !fs.existsSync(path.join(tree, file))) copyInto(tree, file);
  }
  fs.writeFileSync(path.join(tree, 'etc/dpkg/dpkg.cfg.d/lumerack-test'),
    ['force-unsafe-io', 'path-exclude=/usr/share/man/*', 'path-exclude=/usr/share/doc/*', ''].join('\n'));
}

// The checkout's files less what its .gitignore leaves out (node_modules,
// build/ and the like) and .git. Read here rather than asked of git: CI's
// root has no git. The patterns are .gitignore's simple forms: a name or a
// glob with *, matched at any depth, or anchored at the top when it holds a
// slash before its end; a trailing slash matches folders only.
function ignoredBy(gitignore) {
  const rules = fs.readFileSync(gitignore, 'utf8').split('\n').map((line) => line.trim())
    .filter((line) => line && !line.startsWith('#'))
    .map((line) => {
      const folderOnly = line.endsWith('/');
      const pattern = line.replace(/^\/|\/$/g, '');
      const glob = new RegExp(`^${pattern.split('*').map((part) => part.replace(/[.+?^${}()|[\]\\]/g, '\\$&')).join('[^/]*')}$`);
      return { folderOnly, anchored: pattern.includes('/'), glob };
    });
  return (relative, isFolder) => rules.some(({ folderOnly, anchored, glob }) =>
    (!folderOnly || isFolder) && glob.test(anchored ? relative : path.basename(relative)));
}

function checkoutFiles() {
  const ignored = ignoredBy(path.join(root, '.gitignore'));
  const files = [];
  const walk = (relative) => {
    for (const entry of fs.readdirSync(path.join(root, relative), { withFileTypes: true })) {
      const name = path.join(relative, entry.name);
      if (entry.name === '.git' || ignored(name, entry.isDirectory())) continue;
      if (entry.isDirectory()) walk(name);
      else files.push(name);
    }
  };
  walk('');
  return files;
}

function copyCheckout(tree) {
  const target = path.join(tree, CHECKOUT);
  fs.mkdirSync(target, { recursive: true });
  const copied = spawnSync('sh', ['-c', `tar --null -T - -cf - | tar -xf - -C '${target}'`],
    { cwd: root, input: checkoutFiles().join('\0') + '\0', stdio: ['pipe', 'inherit', 'inherit'] });
  if (copied.status !== 0) throw new Error('copying the checkout into the root failed');
}

function environment() {
  const cache = cacheRoot();
  const env = ['PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin', 'HOME=/root', 'LANG=C.UTF-8',
    `CI=${process.env.CI ?? ''}`, `LUMERACK_MPV_CACHE=${cache}`, `npm_config_cache=${path.join(cache, 'npm')}`];
  for (const name of CA_VARIABLES) if (process.env[name]) env.push(`${name}=${process.env[name]}`);
  return env;
}

// In the background, so that a signal to this script is handled at once:
// killing unshare (--kill-child) ends every process of the namespace, and
// its mounts go with them.
function runInRoot(tree) {
  const cache = cacheRoot();
  fs.mkdirSync(path.join(cache, 'npm'), { recursive: true });
  const child = spawn('unshare', ['--mount', '--pid', '--fork', '--kill-child', '--propagation', 'private', '--',
    'sh', tools.enterRoot, '--tmp', tree, cache, '--',
    '/usr/bin/env', '-i', ...environment(), 'bash', '-c', STEPS], { stdio: 'inherit' });
  const stop = () => child.kill('SIGKILL');
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, stop);
  return new Promise((resolve) => child.on('exit', (code, signal) => resolve(code ?? (signal ? 1 : 0))));
}

// The mounts live in the run's own namespace, so the machine sees none of
// them; should one show anyway, the tree is left rather than removed
// through it.
function removeRoot(tree) {
  if (fs.readFileSync('/proc/self/mountinfo', 'utf8').includes(` ${tree}`)) {
    console.log(`[trixie] left ${tree} in place: something is still mounted in it`);
    return;
  }
  fs.rmSync(tree, { recursive: true, force: true });
}

async function main() {
  const keep = process.argv.includes('--keep');
  if (process.getuid() !== 0) {
    console.error('npm run test:trixie needs root: mmdebstrap, mount namespaces and chroot');
    process.exit(1);
  }
  const started = Date.now();
  const { tarball } = ensureTarball(TEST_TRIXIE_ROOT);
  const tree = fs.mkdtempSync(path.join(process.env.TMPDIR ?? '/var/tmp', 'lumerack-trixie-root.'));
  let status = 1;
  try {
    unpackRoot(tarball, tree);
    prepareRoot(tree);
    copyCheckout(tree);
    console.log(`[trixie] running the README's commands in a fresh Debian 13 root (${tree})`);
    status = await runInRoot(tree);
  } finally {
    if (keep) console.log(`[trixie] kept the root: ${tree}`);
    else removeRoot(tree);
  }
  console.log(`[trixie] status ${status} after ${Math.round((Date.now() - started) / 1000)} s`);
  process.exit(status);
}

main().catch((error) => {
  console.error(error.message);
  process.exit(1);
});
