'use strict';
// The Node-API entry points that every .node of the project exports, and
// nothing else: the global: list of native/exports.map, the one list of
// them. The Linux link takes that file as its version script, and
// cmake/windows-addon.cmake writes the Windows .def from it; the build
// checks, the prebuild checks and the tests compare a binary's exports
// with what this returns.
const fs = require('node:fs');
const { tools } = require('../../testkit/paths');

function nodeApiEntryPoints(file = tools.exportsMap) {
  const global = /global:([^:]*)local:/.exec(fs.readFileSync(file, 'utf8'));
  if (!global) throw new Error(`${file} has no global: list before its local: one`);
  return [...global[1].matchAll(/([A-Za-z_]\w*)\s*;/g)].map((match) => match[1]).sort();
}

module.exports = { nodeApiEntryPoints };
