'use strict';
// The environment for the programs that tests drive beside the add-on
// (xdotool, the PulseAudio server, parec): without the sanitizers' runtimes
// that npm run test:asan preloads into the test processes, which those
// programs are not built for (parec under them recorded nothing).
function withoutSanitizers(env = process.env) {
  const { LD_PRELOAD, ASAN_OPTIONS, UBSAN_OPTIONS, ...plain } = env;
  return plain;
}

module.exports = { withoutSanitizers };
