// Copied into the scratch project and run there, under each Node.js major
// version: what an app can import and require of the installed package by
// name, now that package.json lists its entry points. Prints one line of
// JSON.
import { createRequire } from 'node:module';
import { selfCheck, formatReport } from 'lumerack-mpv/self-check';

const require = createRequire(import.meta.url);

// The error code of a require, or 'ok'.
function requireOutcome(name) {
  try {
    require(name);
    return 'ok';
  } catch (error) {
    return error.code;
  }
}

const required = require('lumerack-mpv/self-check');
console.log(JSON.stringify({
  imported: Object.keys(await import('lumerack-mpv/self-check')).sort(),
  same: required.selfCheck === selfCheck && required.formatReport === formatReport,
  version: require('lumerack-mpv/package.json').version,
  outcomes: Object.fromEntries(['lumerack-mpv', 'lumerack-mpv/package.json', 'lumerack-mpv/self-check', 'lumerack-mpv/lib/load.js', 'lumerack-mpv/lib/self-check.js']
    .map((name) => [name, requireOutcome(name)])),
}));
process.exit(0);
