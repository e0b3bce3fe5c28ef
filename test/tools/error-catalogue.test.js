'use strict';
// docs/troubleshooting.md promises every error the package throws, word
// for word. Here each of them is made, in every variant its code can give
// (each folder the Windows loader names and why, each state of the
// companion, each C library, each bad argument of the self-check), and
// every line of each message must match a line that the page's section
// "The errors the package throws" shows, in a code block or a code span,
// where "…" and "<…>" stand for what the message fills in.
const test = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { root } = require('../../testkit/paths');
const { fencedBlocks } = require('../support/doc-blocks');
const { scratchPackage } = require('../support/scratch-package');
const loadLinux = require('../../lib/load_linux');
const loadWin32 = require('../../lib/load_win32');
const { sourceBuildReason } = require('../../install/source-build');
const { checkHandle, checkRect, checkOptions } = require('../../lib/self_check_arguments');

const SECTION = '## The errors the package throws';

// The patterns the page gives: each line of the section's code blocks, and
// each code span of its prose, as a regular expression for a whole line.
function documentedLines() {
  const page = fs.readFileSync(path.join(root, 'docs', 'troubleshooting.md'), 'utf8');
  const start = page.indexOf(SECTION);
  const end = page.indexOf('\n## ', start + SECTION.length);
  const { blocks, prose } = fencedBlocks(page.slice(start, end));
  const spans = prose.flatMap(({ text }) => [...text.matchAll(/`([^`]+)`/g)].map((match) => match[1]));
  const lines = [...blocks.flatMap(({ body }) => body), ...spans].filter((line) => line.trim() !== '');
  // A line that is mostly "…" says only that more follows: it matches no line.
  const literal = (line) => line.split(/…|<[^<>]+>/).join('').trim().length;
  return lines.filter((line) => literal(line) >= 12)
    .map((line) => new RegExp(`^${line.split(/…|<[^<>]+>/).map((part) => part.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')).join('.*?')}$`));
}

// The package's own last line of each load error, which the page leaves out.
const READ_MORE = /^See docs\/troubleshooting\.md#[\w-]+ in the lumerack-mpv package \(.*\)\.$/;

const linesOf = (message) => message.split(/\r?\n/).filter((line) => !READ_MORE.test(line));

function thrown(call) {
  try {
    call();
  } catch (error) {
    return error.message;
  }
  throw new Error('it did not throw');
}

// A message of node-gyp-build's lookup that found no binary, from a scratch
// copy of the package in a process of its own (node-gyp-build reads LIBC
// as it loads).
function noBinaryMessage(t, { installed, prebuilds, libc }) {
  const copy = scratchPackage(t, { installed, prebuilds });
  const env = { ...process.env };
  delete env.LIBC;
  if (libc) env.LIBC = libc;
  const child = spawnSync(process.execPath, ['-e', `try { require(${JSON.stringify(path.join(copy, 'lib', 'load.js'))}).loadAddon(${JSON.stringify(copy)}); } catch (error) { console.log(JSON.stringify(error.message)); }`], { env, encoding: 'utf8' });
  return JSON.parse(child.stdout);
}

// The Windows loader's message for a missing libmpv-2.dll, in each state
// of its folders, made as prepareToLoad makes it: the functions take the
// paths they are given, so it is made here on any platform. The states: the
// add-on in its own folder, left packed in app.asar or unpacked from it;
// the companion not installed, installed without its DLL, left packed or
// unpacked; LUMERACK_MPV_LIBMPV_DIR set or not; a libmpv-2.dll in the
// current folder; the executable inside node_modules.
function missingDllMessages(t) {
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-errors-'));
  const saved = { cwd: process.cwd(), execPath: process.execPath, dir: process.env.LUMERACK_MPV_LIBMPV_DIR };
  t.after(() => {
    process.chdir(saved.cwd);
    process.execPath = saved.execPath;
    if (saved.dir === undefined) delete process.env.LUMERACK_MPV_LIBMPV_DIR;
    else process.env.LUMERACK_MPV_LIBMPV_DIR = saved.dir;
    fs.rmSync(scratch, { recursive: true, force: true });
  });
  const folder = (...parts) => {
    const dir = path.join(scratch, ...parts);
    fs.mkdirSync(dir, { recursive: true });
    return dir;
  };
  const ADDON_IN = ['node_modules', 'lumerack-mpv', 'prebuilds', 'win32-x64'];
  const COMPANION_IN = ['node_modules', '@lumerack-mpv', 'libmpv-win32-x64'];
  const withCompanion = (...parts) => {
    fs.writeFileSync(path.join(folder(...parts, ...COMPANION_IN), 'package.json'), '{}');
    return path.join(scratch, ...parts, 'node_modules', 'lumerack-mpv');
  };
  fs.writeFileSync(path.join(folder('unpacked', 'app.asar.unpacked', ...ADDON_IN), 'lumerack_mpv.node'), '');
  folder('unpacked', 'app.asar.unpacked', ...COMPANION_IN);
  const addons = {
    "in the add-on's own folder": path.join(folder('app', ...ADDON_IN), 'lumerack_mpv.node'),
    'left packed in app.asar': path.join(scratch, 'packed', 'app.asar', ...ADDON_IN, 'lumerack_mpv.node'),
    'unpacked from app.asar': path.join(scratch, 'unpacked', 'app.asar', ...ADDON_IN, 'lumerack_mpv.node'),
  };
  const companions = {
    'not installed': folder('alone', 'node_modules', 'lumerack-mpv'),
    'installed without its DLL': withCompanion('app'),
    'left packed in app.asar': withCompanion('packed', 'app.asar'),
    'unpacked from app.asar': withCompanion('unpacked', 'app.asar'),
  };
  const messages = [];
  const make = (file, from) => loadWin32.missingLibmpvError(file, { folders: loadWin32.libmpvFolders(), companion: loadWin32.companionFolder(from) }).message;
  process.execPath = path.join(folder('app'), 'electron.exe');
  for (const libmpvDir of [undefined, folder('vendor')]) {
    if (libmpvDir === undefined) delete process.env.LUMERACK_MPV_LIBMPV_DIR;
    else process.env.LUMERACK_MPV_LIBMPV_DIR = libmpvDir;
    for (const file of Object.values(addons)) {
      for (const from of Object.values(companions)) messages.push(make(file, from));
    }
  }
  delete process.env.LUMERACK_MPV_LIBMPV_DIR;
  fs.writeFileSync(path.join(folder('Downloads'), 'libmpv-2.dll'), '');
  process.chdir(path.join(scratch, 'Downloads'));
  process.execPath = path.join(folder('project', 'node_modules', 'electron', 'dist'), 'electron.exe');
  messages.push(make(addons["in the add-on's own folder"], companions['not installed']));
  return messages;
}

// The Windows loader's message when the libmpv loader beside the add-on is
// missing: libmpv-2.dll is found, in LUMERACK_MPV_LIBMPV_DIR.
function missingLoaderMessage(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-loader-'));
  const env = { LUMERACK_MPV_LIBMPV_DIR: process.env.LUMERACK_MPV_LIBMPV_DIR, PATH: process.env.PATH };
  t.after(() => {
    fs.rmSync(dir, { recursive: true, force: true });
    for (const [name, value] of Object.entries(env)) {
      if (value === undefined) delete process.env[name];
      else process.env[name] = value;
    }
  });
  fs.writeFileSync(path.join(dir, 'libmpv-2.dll'), '');
  process.env.LUMERACK_MPV_LIBMPV_DIR = dir;
  return thrown(() => loadWin32.prepareToLoad(path.join(dir, 'prebuilds', 'win32-x64', 'lumerack_mpv.node')));
}

// The install step's refusal on Windows: its reason, then the Windows hint.
function installRefusals(t) {
  const prebuild = { text: 'a prebuilt add-on' };
  const reasons = [
    sourceBuildReason(scratchPackage(t, { prebuilds: { 'win32-ia32': prebuild } }), {}),
    sourceBuildReason(scratchPackage(t, { installed: false, prebuilds: {} }), {}),
  ];
  return reasons.map((reason) => `lumerack-mpv: ${reason}. ${loadWin32.sourceBuildHint()}`);
}

// Each argument the self-check refuses.
function selfCheckRefusals() {
  const rect = { x: 0, y: 0, width: 320, height: 240 };
  return [
    () => checkHandle('not a buffer'),
    () => checkRect(null),
    () => checkRect({ ...rect, y: undefined }),
    () => checkRect({ ...rect, width: 0 }),
    () => checkOptions([]),
    () => checkOptions({ volume: 3 }),
    () => checkOptions({ seconds: 0 }),
    () => checkOptions({ source: '' }),
    () => checkOptions({ properties: 'ao=null' }),
    () => checkOptions({ properties: { 'force-window': 'no' } }),
    () => checkOptions({ properties: { volume: {} } }),
  ].map(thrown);
}

test('every line of every error the package throws is on docs/troubleshooting.md, word for word', (t) => {
  const here = `${process.platform}-${process.arch}`;
  const messages = {
    'no libmpv.so.2': loadLinux.explainLoadError({ code: 'ERR_DLOPEN_FAILED', message: 'libmpv.so.2: cannot open shared object file: No such file or directory' }).message,
    'no add-on binary, a checkout': noBinaryMessage(t, { installed: false, prebuilds: {} }),
    'no add-on binary, an installed copy with prebuilds for other platforms': noBinaryMessage(t, { installed: true, prebuilds: { 'darwin-arm64': { text: 'x' } } }),
    'no add-on binary, musl beside a glibc prebuild': noBinaryMessage(t, { installed: true, prebuilds: { [here]: { text: 'x', name: 'lumerack_mpv.glibc.node' } }, libc: 'musl' }),
    'the libmpv loader missing': missingLoaderMessage(t),
  };
  for (const [i, message] of missingDllMessages(t).entries()) messages[`no libmpv-2.dll, case ${i + 1}`] = message;
  for (const [i, message] of installRefusals(t).entries()) messages[`the install step refuses, case ${i + 1}`] = message;
  for (const [i, message] of selfCheckRefusals().entries()) messages[`the self-check refuses, case ${i + 1}`] = message;

  const documented = documentedLines();
  const missing = [];
  for (const [label, message] of Object.entries(messages)) {
    for (const line of linesOf(message)) {
      if (!documented.some((pattern) => pattern.test(line))) missing.push(`${label}: ${line}`);
    }
  }
  assert.equal(missing.length, 0, `lines that docs/troubleshooting.md does not show:\n${missing.join('\n')}`);
});
