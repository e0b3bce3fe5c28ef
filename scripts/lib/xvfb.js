'use strict';
// Gives child processes an X display: the caller's own when DISPLAY is set,
// otherwise a private Xvfb that lives as long as this process needs it.
const { spawn } = require('node:child_process');
const fs = require('node:fs');

function startXvfb({ width = 1280, height = 800 } = {}) {
  return new Promise((resolve, reject) => {
    // -displayfd lets Xvfb pick a free display number and tell us which.
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${width}x${height}x24`, '-nolisten', 'tcp'], {
      stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
    });
    let number = '';
    let stderr = '';
    xvfb.stderr.on('data', (chunk) => { stderr += chunk; });
    xvfb.stdio[3].on('data', (chunk) => {
      number += chunk;
      if (number.includes('\n')) {
        const display = `:${number.trim()}`;
        resolve({ display, stop: () => xvfb.kill('SIGTERM'), process: xvfb });
      }
    });
    xvfb.on('error', (error) => reject(new Error(`cannot start Xvfb (apt-get install xvfb): ${error.message}`)));
    xvfb.on('exit', (code) => {
      if (!number.includes('\n')) reject(new Error(`Xvfb exited with ${code}: ${stderr.trim()}`));
    });
  });
}

function displayIsReachable(display) {
  if (!display) return false;
  const match = /^[^:]*:(\d+)/.exec(display);
  return match !== null && fs.existsSync(`/tmp/.X11-unix/X${match[1]}`);
}

// Resolves to { display, stop() }; stop() does nothing for the caller's own display.
async function ensureDisplay(options) {
  if (displayIsReachable(process.env.DISPLAY)) return { display: process.env.DISPLAY, stop() {}, own: false };
  return { ...(await startXvfb(options)), own: true };
}

module.exports = { ensureDisplay, startXvfb };
