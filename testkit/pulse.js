'use strict';
// A PulseAudio server of the tests' own, so that players play through a real
// audio path (libmpv's pulse output on Linux, Wine's winepulse under WASAPI)
// without touching the machine's own sound: Debian's pulseaudio with a null
// sink, listening on a unix socket in a private folder with anonymous
// access, its state and cookie in that folder, and no D-Bus. It ends with
// stop(), and with the process that started it (it is run by a shell that
// ends it once its stdin closes).
//
//   const pulse = await startServer();
//   runChild(script, { env: pulse.env });      // players there play into the sink
//   const sound = analyse(await pulse.record(1500));
//   await pulse.stop();
//
// Under Wine the cases are Windows programs, which cannot run parec: the
// Linux side serves recordings over HTTP on 127.0.0.1 (serveRecordings), and
// a case asks with recordTone().
const { spawn } = require('node:child_process');
const { withoutSanitizers } = require('./plain-environment');
const fs = require('node:fs');
const http = require('node:http');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { setTimeout: sleep } = require('node:timers/promises');
const { settings } = require('./paths');

const SINK = 'lumerack';
// What the sink runs at and what a recording of its monitor holds: 16-bit
// stereo at 48 kHz.
const RATE = 48000;
const CHANNELS = 2;
const BYTES_PER_FRAME = 2 * CHANNELS;

const START_DEADLINE_MS = 10_000;

// The environment a client of the server needs: the socket, and a cookie and
// client configuration of the server's folder (no autospawn), so that no
// client reads or writes the machine's own.
function clientEnvironment(dir) {
  return {
    PULSE_SERVER: `unix:${path.join(dir, 'native')}`,
    PULSE_COOKIE: path.join(dir, 'cookie'),
    PULSE_CLIENTCONFIG: path.join(dir, 'client.conf'),
  };
}

// The sink's formats: PCM, and with `passthrough` the IEC 61937 formats of
// S/PDIF too, as a receiver's sink declares them.
const sinkFormats = (passthrough) => (passthrough ? 'ac3-iec61937;eac3-iec61937;dts-iec61937;pcm' : 'pcm');

function serverArguments(dir, { passthrough = false } = {}) {
  return [
    '-n', '--daemonize=no', '--use-pid-file=no', '--system=no', '--exit-idle-time=-1',
    '--disable-shm=yes', '--log-target=stderr', '--log-level=error',
    '-L', `module-null-sink sink_name=${SINK} rate=${RATE} channels=${CHANNELS} formats=${sinkFormats(passthrough)}`,
    '-L', `module-native-protocol-unix socket=${path.join(dir, 'native')} auth-anonymous=1`,
  ];
}

// Whether the server answers on its socket.
function answers(socket) {
  return new Promise((resolve) => {
    const connection = net.connect(socket);
    connection.once('connect', () => {
      connection.destroy();
      resolve(true);
    });
    connection.once('error', () => resolve(false));
  });
}

// Starts a server; resolves once it answers. { passthrough: true } gives the
// sink the S/PDIF formats.
async function startServer(options = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-pulse-'));
  fs.writeFileSync(path.join(dir, 'client.conf'), 'autospawn = no\n');
  const env = {
    PATH: process.env.PATH,
    HOME: dir,
    XDG_RUNTIME_DIR: dir,
    XDG_CONFIG_HOME: dir,
    PULSE_RUNTIME_PATH: dir,
    PULSE_STATE_PATH: dir,
    PULSE_COOKIE: path.join(dir, 'cookie'),
    DBUS_SESSION_BUS_ADDRESS: 'disabled:',
  };
  // The shell ends the server when its stdin closes: at stop(), or when this
  // process ends however it ends.
  const keeper = spawn('sh', ['-c', 'pulseaudio "$@" & server=$!; cat >/dev/null; kill $server; wait $server', 'sh', ...serverArguments(dir, options)], {
    env,
    stdio: ['pipe', 'ignore', 'pipe'],
  });
  let stderr = '';
  keeper.stderr.on('data', (chunk) => { stderr += chunk; });
  const ended = new Promise((resolve) => keeper.once('exit', resolve));
  keeper.once('error', () => {});
  const socket = path.join(dir, 'native');
  const deadline = Date.now() + START_DEADLINE_MS;
  while (!(fs.existsSync(socket) && await answers(socket))) {
    if (keeper.exitCode !== null || Date.now() > deadline) {
      keeper.stdin.end();
      fs.rmSync(dir, { recursive: true, force: true });
      throw new Error(`PulseAudio did not start (apt-get install pulseaudio pulseaudio-utils): ${stderr.trim()}`);
    }
    await sleep(20);
  }
  // Running, it keeps nothing alive: the caller's process may end with it.
  keeper.unref();
  keeper.stdin.unref();
  keeper.stderr.destroy();
  const clientEnv = clientEnvironment(dir);
  return {
    dir,
    sink: SINK,
    env: clientEnv,
    record: (ms) => record(clientEnv, ms),
    serveRecordings: () => serveRecordings(clientEnv),
    async stop() {
      keeper.ref();
      keeper.stdin.end();
      await ended;
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// How long after `ms` a recording that gets no more data gives up: the
// monitor of a sink in pass-through is silent (PulseAudio suspends it).
const RECORD_GRACE_MS = 2000;

// Records `ms` of the sink's monitor from the moment the recording has
// started; resolves to the raw samples (16-bit, interleaved, RATE, CHANNELS),
// fewer where the monitor gave no more within RECORD_GRACE_MS after that.
// A short recording carries a `note` of what parec gave and said, for the
// failure that follows it.
function record(clientEnv, ms) {
  return new Promise((resolve, reject) => {
    const parec = spawn('parec', [
      `--device=${SINK}.monitor`, '--format=s16le', `--rate=${RATE}`, `--channels=${CHANNELS}`, '--raw', '--latency-msec=20',
    ], { env: withoutSanitizers({ ...process.env, ...clientEnv }), stdio: ['ignore', 'pipe', 'pipe'] });
    const wanted = Math.round((RATE * ms) / 1000) * BYTES_PER_FRAME;
    const chunks = [];
    let length = 0;
    let stderr = '';
    parec.stderr.on('data', (chunk) => { stderr += chunk; });
    let stopped = false;
    const stop = () => {
      stopped = true;
      parec.kill('SIGTERM');
    };
    parec.stdout.on('data', (chunk) => {
      chunks.push(chunk);
      length += chunk.length;
      if (length >= wanted) stop();
    });
    const giveUp = setTimeout(stop, ms + RECORD_GRACE_MS);
    parec.once('error', reject);
    parec.once('close', (code, signal) => {
      clearTimeout(giveUp);
      if (!stopped) {
        reject(new Error(`parec ended with ${code ?? signal} after ${length} of ${wanted} bytes: ${stderr.trim()}`));
        return;
      }
      const samples = Buffer.concat(chunks).subarray(0, wanted);
      if (length < wanted) samples.note = `parec gave ${length} of ${wanted} bytes in ${ms + RECORD_GRACE_MS} ms${stderr.trim() ? `: ${stderr.trim()}` : ''}`;
      resolve(samples);
    });
  });
}

// What a recording holds, channel by channel and for the loudest one: the
// RMS level in dBFS (a full-scale square wave is 0 dBFS, a full-scale sine
// -3), and the frequency from the zero crossings of the loudest channel
// (null where it is silent).
function analyse(samples, { rate = RATE, channels = CHANNELS } = {}) {
  const frames = Math.floor(samples.length / (2 * channels));
  const levels = [];
  for (let c = 0; c < channels; c++) {
    let sum = 0;
    for (let i = 0; i < frames; i++) {
      const value = samples.readInt16LE((i * channels + c) * 2) / 32768;
      sum += value * value;
    }
    levels.push(frames > 0 ? Math.sqrt(sum / frames) : 0);
  }
  const loudest = levels.indexOf(Math.max(...levels));
  const dbfs = (rms) => (rms > 0 ? Math.round(200 * Math.log10(rms)) / 10 : null);
  return {
    dbfs: dbfs(levels[loudest]),
    frequency: levels[loudest] > 0 ? zeroCrossingFrequency(samples, frames, channels, loudest, rate) : null,
    channels: levels.map(dbfs),
    seconds: frames / rate,
    ...(samples.note ? { note: samples.note } : {}),
  };
}

// Rising crossings of zero, with a little hysteresis so that noise around
// zero does not count, between the first and the last: cycles per second.
function zeroCrossingFrequency(samples, frames, channels, channel, rate) {
  const threshold = 64;
  let armed = false;
  let first = -1;
  let last = -1;
  let crossings = 0;
  for (let i = 0; i < frames; i++) {
    const value = samples.readInt16LE((i * channels + channel) * 2);
    if (value < -threshold) armed = true;
    else if (armed && value > threshold) {
      armed = false;
      if (first < 0) first = i;
      else crossings++;
      last = i;
    }
  }
  return crossings > 0 ? Math.round((10 * crossings * rate) / (last - first)) / 10 : null;
}

// ---- Recordings for Windows cases ----

// An HTTP server on 127.0.0.1 that records the sink when asked:
// GET /record?ms=N answers analyse()'s figures as JSON. Resolves to
// { url, close() }.
function serveRecordings(clientEnv) {
  const server = http.createServer(async (request, response) => {
    const url = new URL(request.url, 'http://127.0.0.1');
    const ms = Number(url.searchParams.get('ms'));
    if (url.pathname !== '/record' || !(ms > 0 && ms <= 10_000)) {
      response.writeHead(404).end();
      return;
    }
    try {
      const figures = analyse(await record(clientEnv, ms));
      response.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(figures));
    } catch (error) {
      response.writeHead(500).end(error.message);
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => {
    resolve({
      url: `http://127.0.0.1:${server.address().port}`,
      close: () => new Promise((done) => {
        server.closeAllConnections();
        server.close(done);
      }),
    });
  }));
}

// In a case: records `ms` of the sink and resolves to analyse()'s figures,
// through the recorder named by LUMERACK_TEST_PULSE_RECORDER where the case
// cannot run parec (under Wine), else with parec itself.
function recordTone(ms) {
  const recorder = settings.pulseRecorder();
  if (!recorder) return record(process.env, ms).then((samples) => analyse(samples));
  return new Promise((resolve, reject) => {
    http.get(`${recorder}/record?ms=${ms}`, (response) => {
      let body = '';
      response.setEncoding('utf8');
      response.on('data', (chunk) => { body += chunk; });
      response.on('end', () => (response.statusCode === 200 ? resolve(JSON.parse(body)) : reject(new Error(`recorder: ${response.statusCode} ${body}`))));
    }).once('error', reject);
  });
}

// For Windows cases under Wine: a server and its recorder. `dir` is the
// folder to bind into the Wine session (its socket), `env` what the
// session's programs need (winepulse's server, recordTone's recorder).
async function startForWindows() {
  const server = await startServer();
  const recorder = await server.serveRecordings();
  return {
    dir: server.dir,
    env: { ...server.env, LUMERACK_TEST_PULSE_RECORDER: recorder.url },
    async stop() {
      await recorder.close();
      await server.stop();
    },
  };
}

module.exports = { SINK, RATE, CHANNELS, startServer, startForWindows, record, analyse, serveRecordings, recordTone };
