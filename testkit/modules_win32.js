'use strict';
// Windows only: the modules of this process, and its threads, windows and
// memory, seen through the test helper (testkit/native/helper_win32.cc,
// process_win32.cc). Host windows, on either platform, are in ./host-window.
const { piecesOf } = require('./paths');
const { buildDirectory } = require('./addon');
const helper = require('./helper');

const native = () => helper.load();

module.exports = {
  // The stand-in for an embedder's libnode.dll: every Node-API function,
  // each a jump to the main executable's own (testkit/native/fake_libnode_win32.c).
  fakeLibnodePath: (buildDir = buildDirectory()) => piecesOf(buildDir).fakeLibnode,
  // LoadLibraryA; true when the module is now loaded.
  loadLibrary: (file) => native().loadLibrary(file),
  // FreeLibrary on the loaded module of that name: one reference given up.
  freeLibrary: (name) => native().freeLibrary(name),
  // Whether a module of that name is in the process (GetModuleHandleA only looks).
  moduleLoaded: (name) => native().moduleLoaded(name),
  // The file of a loaded module, of the main executable without a name; null when not loaded.
  moduleFileName: (name) => (name === undefined ? native().moduleFileName() : native().moduleFileName(name)),
  // How the loaded module `file` bound its delayed imports from `dll`:
  // { boundTo: file of the module stored for `dll` or null, targets: files the
  // import address table points into }; null when it delay-imports nothing from `dll`.
  delayImport: (file, dll) => native().delayImport(file, dll),
  // The threads of this process alive now.
  threadCount: () => native().threadCount(),
  // The windows this process's threads own: top-level and message-only
  // ones with all their descendants.
  windowCount: () => native().windowCount(),
  // { private, pagefile, workingSet } in bytes: committed for this process
  // alone, the commit charge, and resident (under Wine: 0, Linux's
  // anonymous resident memory, and its resident set; process_win32.cc).
  processMemory: () => native().processMemory(),
};
