'use strict';
// Windows only: the modules of this process and the parents of windows, seen
// through the test helper (testkit/native/helper_win32.cc). Host windows
// themselves come from ./host_window, as on Linux.
const path = require('node:path');
const { buildDirectory } = require('./addon');
const { helper } = require('./x11');

module.exports = {
  // The stand-in for an embedder's libnode.dll: every Node-API function,
  // each a jump to the main executable's own (testkit/native/fake_libnode_win32.c).
  fakeLibnodePath: (buildDir = buildDirectory()) => path.join(buildDir, 'test', 'fake-libnode', 'libnode.dll'),
  // LoadLibraryA; true when the module is now loaded.
  loadLibrary: (file) => helper().loadLibrary(file),
  // FreeLibrary on the loaded module of that name: one reference given up.
  freeLibrary: (name) => helper().freeLibrary(name),
  // Whether a module of that name is in the process (GetModuleHandleA only looks).
  moduleLoaded: (name) => helper().moduleLoaded(name),
  // The file of a loaded module, of the main executable without a name; null when not loaded.
  moduleFileName: (name) => (name === undefined ? helper().moduleFileName() : helper().moduleFileName(name)),
  // How the loaded module `file` bound its delayed imports from `dll`:
  // { boundTo: file of the module stored for `dll` or null, targets: files the
  // import address table points into }; null when it delay-imports nothing from `dll`.
  delayImport: (file, dll) => helper().delayImport(file, dll),
  // GetAncestor(GA_PARENT) as a window id; null for an invalid id.
  parentOf: (id) => helper().parentOf(id),
  // Real input through SendInput, in one call: steps { type: 'move', x, y }
  // (screen pixels), { type: 'down' }, { type: 'up' } (the left button),
  // { type: 'wheel', delta }, { type: 'key', vk }. Returns the inputs taken.
  sendInput: (steps) => helper().sendInput(steps),
  // The mouse, keyboard and focus messages that host windows got since the
  // last call: [{ message, window, x, y, wparam }], x and y in the window's
  // client coordinates (mouse messages only).
  takeMessages: () => helper().takeMessages(),
  // Foreground and keyboard focus to a window; true when it has the focus.
  focus: (id) => helper().focus(id),
  // { focus, foreground }: this thread's focus window and the foreground window.
  focusedWindow: () => helper().focusedWindow(),
};
