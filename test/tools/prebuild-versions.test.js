'use strict';
// npm run prebuilds refuses a Linux binary that asks for a glibc or
// libstdc++ symbol version newer than the floor the README states. Each
// case links a small shared object against a stub library that defines one
// version, so that the object needs exactly that version, as a binary built
// against a newer glibc or libstdc++ would.
const test = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { LINUX_FLOOR, symbolVersions } = require('../../scripts/prebuilds');

const linuxOnly = process.platform !== 'linux' && 'ELF binaries';

// 3.4.30 -> 3.4.31
const nextAfter = (version) => version.replace(/\d+$/, (last) => String(Number(last) + 1));

// A shared object that needs the symbol version `name` from a stub library.
function binaryNeeding(dir, name) {
  const caseDir = fs.mkdtempSync(path.join(dir, 'case-'));
  const file = (base) => path.join(caseDir, base);
  fs.writeFileSync(file('stub.c'), 'void lumerack_stub(void) {}\n');
  fs.writeFileSync(file('stub.map'), `${name} { global: lumerack_stub; local: *; };\n`);
  fs.writeFileSync(file('user.c'), 'void lumerack_stub(void);\nvoid lumerack_use(void) { lumerack_stub(); }\n');
  execFileSync('cc', ['-shared', '-fPIC', '-o', file('libstub.so'), file('stub.c'), `-Wl,--version-script=${file('stub.map')}`]);
  execFileSync('cc', ['-shared', '-fPIC', '-o', file('user.so'), file('user.c'), `-L${caseDir}`, '-lstub']);
  return file('user.so');
}

test('a Linux binary that needs a symbol version beyond the glibc and libstdc++ floor is refused, and one within it is not', { skip: linuxOnly }, (t) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-versions-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  const cases = {
    // Compared number by number: 3.4.9 is older than 3.4.30, though not as text.
    'GLIBCXX_3.4.9': { beyond: false },
    'GLIBC_PRIVATE': { beyond: true },
  };
  for (const [kind, version] of Object.entries(LINUX_FLOOR)) {
    cases[`${kind}_${version}`] = { beyond: false };
    cases[`${kind}_${nextAfter(version)}`] = { beyond: true };
  }
  for (const [name, { beyond }] of Object.entries(cases)) {
    const versions = symbolVersions(binaryNeeding(dir, name));
    assert.ok(versions.needed.includes(name), `${name}: the fixture needs it (${versions.needed.join(', ')})`);
    assert.deepEqual(versions.beyond, beyond ? [name] : [], name);
  }
});
