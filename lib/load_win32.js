'use strict';
// Loading the add-on on Windows, where it imports libmpv-2.dll.
//
// Node loads a .node with LoadLibraryExW(LOAD_WITH_ALTERED_SEARCH_PATH), so
// Windows looks for its DLLs in the .node's own folder, the system folders,
// the current folder and PATH: not in the host executable's folder, where an
// app keeps its DLLs (beside electron.exe, say). So before the load the
// folder named by LUMERACK_MPV_LIBMPV_DIR, then the executable's folder, go
// to the front of PATH; nothing else in the environment changes.
const fs = require('node:fs');
const path = require('node:path');

const LIBMPV = 'libmpv-2.dll';

// The folders put in front of the search, in order, each with why it is there.
function libmpvFolders() {
  const folders = [];
  if (process.env.LUMERACK_MPV_LIBMPV_DIR) {
    folders.push({ dir: path.resolve(process.env.LUMERACK_MPV_LIBMPV_DIR), why: 'LUMERACK_MPV_LIBMPV_DIR' });
  }
  folders.push({ dir: path.dirname(process.execPath), why: `the folder of ${path.basename(process.execPath)}` });
  return folders;
}

function prepareToLoad() {
  const folders = libmpvFolders();
  const front = folders.map(({ dir }) => dir).join(path.delimiter);
  const rest = process.env.PATH ?? '';
  // Loaded again (a fresh require cache), the folders are already in front.
  if (rest !== front && !rest.startsWith(front + path.delimiter)) {
    process.env.PATH = rest ? front + path.delimiter + rest : front;
  }
  return { folders };
}

// Electron reads a path with a part that ends in ".asar" as a path into
// that archive, and its fs shows the archive's files as if they were there;
// Windows sees no such folder. The path's parts, and where the archive is
// among them (-1: outside any archive).
function archiveParts(file) {
  const parts = file.split(/[\\/]/);
  return { parts, index: parts.findIndex((part) => /\.asar$/i.test(part)) };
}

const insideArchive = (file) => archiveParts(file).index >= 0;

// The folder Windows searched as the add-on's own. A .node inside app.asar is
// loaded from app.asar.unpacked when it was unpacked there; left packed,
// Electron loads a temporary copy of it, whose folder no one can name here.
function addonFolder(file) {
  const { parts, index } = archiveParts(file);
  if (index < 0) return { dir: path.dirname(file), why: "the add-on's own folder" };
  const archive = parts.slice(0, index + 1).join(path.sep);
  const name = parts[index];
  const unpacked = [...parts.slice(0, index), `${name}.unpacked`, ...parts.slice(index + 1)].join(path.sep);
  if (fs.existsSync(unpacked)) return { dir: path.dirname(unpacked), why: `the add-on's own folder, unpacked from ${name}` };
  return {
    dir: null,
    why: `the folder of a temporary copy of the add-on: it was left packed in ${archive}, so Electron copied it out to load it. ` +
      'Unpack it (electron-builder: "asarUnpack": ["node_modules/lumerack-mpv/prebuilds/**"]; Electron Forge: ' +
      `packagerConfig.asar.unpack: "**/*.node"), and it loads from ${name}.unpacked`,
  };
}

// Every folder the DLL search covers, as far as the loader can name them.
function searchedFolders(file, folders) {
  const systemRoot = process.env.SystemRoot ?? process.env.windir;
  const system = systemRoot ? [path.join(systemRoot, 'System32'), systemRoot] : [];
  // PATH entries may be quoted ("C:\Program Files\mpv"); Windows reads them without the quotes.
  const onPath = (process.env.PATH ?? '').split(path.delimiter).map((dir) => dir.replace(/"/g, '')).filter(Boolean);
  const own = addonFolder(file).dir;
  return [...folders.map(({ dir }) => dir), ...(own ? [own] : []), ...system, process.cwd(), ...onPath];
}

// A libmpv-2.dll in a folder Windows can load it from; one inside an archive
// never counts, even where Electron's fs says it exists.
const loadableDll = (dir) => !insideArchive(dir) && fs.existsSync(path.join(dir, LIBMPV));

// Beside the executable, unless that is inside node_modules: `electron .`
// while developing runs node_modules\electron\dist\electron.exe, and the
// next install replaces that folder.
function wherePutIt() {
  const exe = path.basename(process.execPath);
  const dir = path.dirname(process.execPath);
  if (!dir.split(/[\\/]/).some((part) => part.toLowerCase() === 'node_modules')) {
    return `beside ${exe} (in ${dir}), or in a folder that LUMERACK_MPV_LIBMPV_DIR names.`;
  }
  return `in a folder of your project's own, named by LUMERACK_MPV_LIBMPV_DIR: ${exe} is in ${dir}, inside node_modules, ` +
    'which the next install replaces. (A packaged app finds it beside its executable.)';
}

// A failed load with no libmpv-2.dll anywhere the search goes is the DLL's
// absence. (Windows' own message, "The specified module could not be found",
// names neither the DLL nor, in other languages, anything we could match.)
// With the DLL present, the failure is something else and keeps its message.
function explainLoadError(error, file, { folders }) {
  if (error.code !== 'ERR_DLOPEN_FAILED') return null;
  if (searchedFolders(file, folders).some(loadableDll)) return null;
  const own = addonFolder(file);
  const packed = (dir) => (insideArchive(dir) ? '; inside an archive, where Windows cannot load a DLL from' : '');
  const looked = [
    ...folders.map(({ dir, why }) => `  ${dir} (${why}${packed(dir)})`),
    own.dir ? `  ${own.dir} (${own.why})` : `  ${own.why}`,
    '  and the Windows system folders, the current folder and the folders on PATH.',
  ];
  return new Error(
    `lumerack-mpv: ${LIBMPV} was not found. The add-on needs libmpv's DLL for Windows x64 (mpv 0.35 or newer) and looked in:\n` +
    `${looked.join('\n')}\n` +
    `Get ${LIBMPV} from a libmpv build for Windows x64 (the "mpv-dev-x86_64" archives of mpv's Windows builds hold it) ` +
    `and put it ${wherePutIt()}`,
    { cause: error },
  );
}

function sourceBuildHint() {
  return 'The Windows add-on is cross-compiled on Linux with mingw-w64, for x64 only: ' +
    'in a clone of the repository, bash scripts/install-win-deps.sh, then npm run build:win.';
}

module.exports = { prepareToLoad, explainLoadError, sourceBuildHint };
