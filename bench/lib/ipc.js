'use strict';
// The alternative to the add-on: an mpv process of its own, driven over its
// JSON IPC socket from plain Node (newline-delimited JSON, one reply per
// request, matched by request_id).
const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { setTimeout: sleep } = require('node:timers/promises');

// Tries again every `retryMs` until mpv listens.
async function connectWhenListening(socketPath, mpv, retryMs, deadlineMs = 20_000) {
  const end = Date.now() + deadlineMs;
  for (;;) {
    if (mpv.exitCode !== null) throw new Error(`mpv exited with ${mpv.exitCode} before listening`);
    try {
      return await new Promise((resolve, reject) => {
        const socket = net.connect(socketPath, () => resolve(socket));
        socket.once('error', reject);
      });
    } catch (error) {
      if (Date.now() > end) throw new Error(`mpv's IPC socket never answered: ${error.message}`);
      await sleep(retryMs);
    }
  }
}

// An idle mpv with no video or audio output: what the call timings use.
const IDLE_ARGUMENTS = ['--idle', '--no-config', '--vo=null', '--ao=null', '--no-terminal'];

class MpvIpc {
  // mpv with `args` and a socket of its own; resolves once connected.
  static async start(args = IDLE_ARGUMENTS, { retryMs = 20 } = {}) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'lumerack-bench-ipc-'));
    const socketPath = path.join(dir, 'mpv.sock');
    const mpv = spawn('mpv', [...args, `--input-ipc-server=${socketPath}`], { stdio: 'ignore' });
    mpv.on('error', () => {}); // reported by connectWhenListening through exitCode
    const exited = new Promise((resolve) => mpv.once('exit', resolve));
    try {
      const socket = await connectWhenListening(socketPath, mpv, retryMs);
      return new MpvIpc(mpv, socket, dir, exited);
    } catch (error) {
      mpv.kill('SIGKILL');
      fs.rmSync(dir, { recursive: true, force: true });
      throw error;
    }
  }

  constructor(mpv, socket, dir, exited) {
    this.mpv = mpv;
    this.pid = mpv.pid;
    this.socket = socket;
    this.dir = dir;
    this.exited = exited;
    this.nextId = 1;
    this.pending = new Map();
    this.partial = '';
    socket.setEncoding('utf8');
    socket.on('data', (chunk) => this.onData(chunk));
    socket.on('error', () => {}); // the process went first: its exit is what counts
  }

  onData(chunk) {
    const lines = (this.partial + chunk).split('\n');
    this.partial = lines.pop();
    for (const line of lines) {
      if (line.length === 0) continue;
      const message = JSON.parse(line);
      if (message.request_id === undefined) continue; // an event
      const settle = this.pending.get(message.request_id);
      if (!settle) continue; // the reply to a request sent without waiting (quit)
      this.pending.delete(message.request_id);
      if (message.error !== 'success') settle.reject(new Error(`mpv IPC: ${message.error}`));
      else settle.resolve(message.data);
    }
  }

  request(command) {
    const id = this.nextId++;
    const reply = new Promise((resolve, reject) => this.pending.set(id, { resolve, reject }));
    this.socket.write(`${JSON.stringify({ command, request_id: id })}\n`);
    return reply;
  }

  // n requests, each sent once the previous reply is in; elapsed ns.
  async sequential(command, n) {
    const start = process.hrtime.bigint();
    for (let i = 0; i < n; i++) await this.request(command);
    return Number(process.hrtime.bigint() - start);
  }

  // n requests with up to `window` of them in flight: each reply sends the
  // next request; elapsed ns.
  pipelined(command, n, window = 256) {
    return new Promise((resolve, reject) => {
      const start = process.hrtime.bigint();
      let sent = 0;
      let answered = 0;
      const onReply = () => {
        answered++;
        if (answered === n) resolve(Number(process.hrtime.bigint() - start));
        else if (sent < n) send();
      };
      const send = () => {
        sent++;
        this.request(command).then(onReply, reject);
      };
      while (sent < Math.min(window, n)) send();
    });
  }

  // Sends `quit` and lets go of the socket: what ending the player costs
  // the JavaScript thread. Resolves once the process has exited.
  quit() {
    this.socket.write(`${JSON.stringify({ command: ['quit'] })}\n`);
    this.socket.end();
    return this.exited.then(() => fs.rmSync(this.dir, { recursive: true, force: true }));
  }

  async stop() {
    this.socket.destroy();
    this.mpv.kill('SIGTERM');
    await this.exited;
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

module.exports = { MpvIpc };
