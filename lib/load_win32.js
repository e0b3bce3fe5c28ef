'use strict';
// Loading the add-on on Windows, where it imports libmpv-2.dll.
//
// Node loads a .node with LoadLibraryExW(LOAD_WITH_ALTERED_SEARCH_PATH): for
// its imports Windows searches the .node's own folder, the system folders,
// the current folder, and only then PATH; never the host executable's
// folder, where an app keeps its DLLs. The current folder is wherever the
// app was started: the folder of a video opened by double-clicking it in
// Downloads, say. A libmpv-2.dll dropped there would be loaded in place of
// the app's own, and its DllMain run, as the add-on loads.
//
// So the loader picks libmpv-2.dll itself, from the folders it is meant to
// come from, and loads it by its full path before the add-on (through
// loader/lumerack_mpv_loader.node beside the add-on, which calls
// LoadLibraryExW with that path). The add-on's import then binds to the
// module already in the process, by its name, and Windows searches no folder
// for it. With libmpv-2.dll in none of those folders, the add-on is not
// loaded at all: Windows' own search would find one wherever it could.
//
// LUMERACK_MPV_LIBMPV_DIR, then the executable's folder, still go to the
// front of PATH, as they always have: libmpv and the programs an app starts
// may look for their own files there. Nothing else in the environment, the
// current folder or the DLL search of the rest of the process changes.
const fs = require('node:fs');
const path = require('node:path');

const LIBMPV = 'libmpv-2.dll';
const LOADER = path.join('loader', 'lumerack_mpv_loader.node');

// The folders named for libmpv-2.dll, in order, each with why it is there.
function libmpvFolders() {
  const folders = [];
  if (process.env.LUMERACK_MPV_LIBMPV_DIR) {
    folders.push({ dir: path.resolve(process.env.LUMERACK_MPV_LIBMPV_DIR), why: 'LUMERACK_MPV_LIBMPV_DIR' });
  }
  folders.push({ dir: path.dirname(process.execPath), why: `the folder of ${path.basename(process.execPath)}` });
  return folders;
}

function putInFrontOfPath(folders) {
  const front = folders.map(({ dir }) => dir).join(path.delimiter);
  const rest = process.env.PATH ?? '';
  // Loaded again (a fresh require cache), the folders are already in front.
  if (rest !== front && !rest.startsWith(front + path.delimiter)) {
    process.env.PATH = rest ? front + path.delimiter + rest : front;
  }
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

// The add-on's own folder as Windows sees it. A .node inside app.asar is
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

// The folders on PATH given by a full path, as a last resort. PATH entries
// may be quoted ("C:\Program Files\mpv"); Windows reads them without the
// quotes. A relative entry would be a folder under the current one.
function absolutePathFolders() {
  return (process.env.PATH ?? '').split(path.delimiter)
    .map((dir) => dir.replace(/"/g, ''))
    .filter((dir) => /^([a-z]:[\\/]|[\\/]{2}[^\\/])/i.test(dir));
}

// Every folder libmpv-2.dll may come from, in order: the named ones, the
// add-on's own, then PATH's. Never the current folder, unless one of these
// names it.
function candidateFolders(file, folders) {
  const own = addonFolder(file).dir;
  return [...folders.map(({ dir }) => dir), ...(own ? [own] : []), ...absolutePathFolders()];
}

// A libmpv-2.dll Windows can load; one inside an archive never counts, even
// where Electron's fs says it exists.
function loadableDll(dir) {
  if (insideArchive(dir)) return false;
  try {
    return fs.statSync(path.join(dir, LIBMPV)).isFile();
  } catch {
    return false;
  }
}

// The full path of the libmpv-2.dll to load for the add-on at `file`, or null.
function findLibmpv(file, { folders }) {
  const dir = candidateFolders(file, folders).find(loadableDll);
  return dir ? path.join(dir, LIBMPV) : null;
}

const sameFolder = (a, b) => path.resolve(a).toLowerCase() === path.resolve(b).toLowerCase();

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

// A libmpv-2.dll in the current folder that none of the folders named: why
// it was passed over, and how to have a folder searched on purpose.
function currentFolderLines(file, folders) {
  const cwd = process.cwd();
  if (!loadableDll(cwd) || candidateFolders(file, folders).some((dir) => sameFolder(dir, cwd))) return [];
  return [`The ${LIBMPV} in the current folder (${cwd}) was not loaded: the current folder is wherever the app was ` +
    'started from (the folder of a file opened by double-clicking it, say), so a DLL there may be anyone\'s. ' +
    `To load ${LIBMPV} from a folder on purpose, name that folder in LUMERACK_MPV_LIBMPV_DIR.`];
}

// No libmpv-2.dll in any of the folders it may come from.
function missingLibmpvError(file, { folders }) {
  const own = addonFolder(file);
  const packed = (dir) => (insideArchive(dir) ? '; inside an archive, where Windows cannot load a DLL from' : '');
  const looked = [
    ...folders.map(({ dir, why }) => `  ${dir} (${why}${packed(dir)})`),
    own.dir ? `  ${own.dir} (${own.why})` : `  ${own.why}`,
    '  and the folders on PATH given by a full path.',
  ];
  return new Error([
    `lumerack-mpv: ${LIBMPV} was not found. The add-on needs libmpv's DLL for Windows x64 (mpv 0.35 or newer) and looked in:`,
    ...looked,
    ...currentFolderLines(file, folders),
    `Get ${LIBMPV} from a libmpv build for Windows x64 (the "mpv-dev-x86_64" archives of mpv's Windows builds hold it) ` +
      `and put it ${wherePutIt()}`,
  ].join('\n'));
}

// Loads libmpv-2.dll by its full path, for the life of the process. A DLL
// that is there but does not load keeps Windows' own message, with its path
// in it or after it.
function loadLibmpv(file, dll) {
  const loaderFile = path.join(path.dirname(file), LOADER);
  if (!fs.existsSync(loaderFile)) {
    throw new Error(`lumerack-mpv: this copy of the package is incomplete: the add-on's libmpv loader, ${loaderFile}, ` +
      'is missing. Reinstall the package (an app packager must copy the whole prebuilds folder).');
  }
  try {
    require(loaderFile).load(dll);
  } catch (error) {
    // Some of Windows' messages leave the file to the caller ("Bad EXE
    // format for %1."), as libuv fills it in for Node's own loads.
    const message = error.message.includes('%1') ? error.message.replace('%1', dll) : `${error.message}\r\n${dll}`;
    throw Object.assign(new Error(message), { code: error.code });
  }
}

// Called with the add-on's path just before it loads: throws when the add-on
// must not load.
function prepareToLoad(file) {
  const context = { folders: libmpvFolders() };
  putInFrontOfPath(context.folders);
  const dll = findLibmpv(file, context);
  if (!dll) throw missingLibmpvError(file, context);
  loadLibmpv(file, dll);
  return context;
}

// libmpv-2.dll is in the process before the add-on loads: a failure to load
// the add-on is something else, and keeps its own message.
function explainLoadError() {
  return null;
}

function sourceBuildHint() {
  return 'The Windows add-on is cross-compiled on Linux with mingw-w64, for x64 only: ' +
    'in a clone of the repository, bash scripts/install-win-deps.sh, then npm run build:win.';
}

module.exports = { prepareToLoad, explainLoadError, sourceBuildHint, findLibmpv, missingLibmpvError };
