'use strict';
// Runs a command as on a machine without libmpv (Linux, as root). In a mount
// namespace of its own, the folder that holds libmpv.so.2 is covered by an
// overlay whose upper layer holds a whiteout for that one name: the dynamic
// linker, npm, anything the command starts, sees every other library but no
// libmpv.so.2. The rest of the machine sees nothing of it.
const { execFileSync, spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const SONAME = 'libmpv.so.2';

// A program's full path: the command runs with whatever PATH its caller gives it.
function programPath(name) {
  for (const dir of (process.env.PATH ?? '').split(path.delimiter).concat(['/usr/sbin', '/usr/bin', '/sbin', '/bin'])) {
    const file = path.join(dir, name);
    if (dir && fs.existsSync(file)) return file;
  }
  return null;
}

// The folder the dynamic linker loads libmpv.so.2 from, per its cache.
function libmpvFolder() {
  const cache = execFileSync(programPath('ldconfig') ?? '/sbin/ldconfig', ['-p'], { encoding: 'utf8' });
  const match = /^\s*libmpv\.so\.2 \(.*\) => (.+)$/m.exec(cache);
  return match ? path.dirname(fs.realpathSync(match[1])) : null;
}

// spawnSync(command, args, options), with libmpv.so.2 hidden.
function spawnWithoutLibmpv(command, args, options = {}) {
  const folder = libmpvFolder();
  const tools = { unshare: programPath('unshare'), mount: programPath('mount'), mknod: programPath('mknod') };
  if (!folder || Object.values(tools).includes(null)) throw new Error(`cannot hide libmpv here: ${JSON.stringify({ folder, ...tools })}`);
  const layers = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-no-libmpv-'));
  try {
    const upper = path.join(layers, 'upper');
    const work = path.join(layers, 'work');
    fs.mkdirSync(upper);
    fs.mkdirSync(work);
    // An overlay whiteout: a character device 0:0 under the hidden name.
    execFileSync(tools.mknod, [path.join(upper, SONAME), 'c', '0', '0']);
    const mount = `${tools.mount} -t overlay overlay -o lowerdir=${folder},upperdir=${upper},workdir=${work} ${folder}`;
    return spawnSync(tools.unshare, ['--mount', '/bin/sh', '-c', `${mount} && exec "$@"`, 'sh', command, ...args], options);
  } finally {
    fs.rmSync(layers, { recursive: true, force: true });
  }
}

let availability = null;
// Why libmpv cannot be hidden here (not root, no overlay support), or
// undefined: what node:test's skip option takes.
function unavailableReason() {
  if (availability !== null) return availability || undefined;
  if (process.platform !== 'linux') return (availability = 'Linux only');
  try {
    const folder = libmpvFolder();
    if (!folder) return (availability = `no ${SONAME} on this machine to hide`);
    const check = spawnWithoutLibmpv('/bin/sh', ['-c', `test ! -e ${folder}/${SONAME} && test -e ${folder}/libc.so.6`], { encoding: 'utf8' });
    availability = check.status === 0 ? '' : `cannot hide ${SONAME} (needs root and overlay mounts): ${(check.stderr ?? '').trim()}`;
  } catch (error) {
    availability = `cannot hide ${SONAME}: ${error.message}`;
  }
  return availability || undefined;
}

module.exports = { spawnWithoutLibmpv, unavailableReason };
