// mosquitto as a child process: one TLS listener on loopback that only lets in
// clients with a certificate from our CA.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';

const HAS_SETPRIV = ['/usr/bin/setpriv', '/bin/setpriv'].some((p) => fs.existsSync(p));

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.once('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

function canConnect(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

export class Broker {
  constructor({ dir, port, caPath, certPem, keyPem, binary = 'mosquitto', log }) {
    this.dir = dir;
    this.port = port;
    this.binary = binary;
    this.log = log;
    this.child = null;
    const certPath = path.join(dir, 'broker-cert.pem');
    const keyPath = path.join(dir, 'broker-key.pem');
    fs.writeFileSync(certPath, certPem);
    fs.writeFileSync(keyPath, keyPem, { mode: 0o600 });
    this.configPath = path.join(dir, 'mosquitto.conf');
    const lines = [
      'per_listener_settings false',
      'persistence false',
      'log_dest stderr',
      'log_type error',
      'log_type warning',
      'log_type notice',
      'log_type information',
      'connection_messages true',
      `listener ${port} 127.0.0.1`,
      `cafile ${caPath}`,
      `certfile ${certPath}`,
      `keyfile ${keyPath}`,
      'require_certificate true',
      'use_identity_as_username true',
    ];
    // Started as root, mosquitto drops to its own user, which could not read the keys.
    if (process.getuid?.() === 0) lines.unshift('user root');
    fs.writeFileSync(this.configPath, `${lines.join('\n')}\n`);
  }

  get running() {
    return this.child !== null;
  }

  async start() {
    if (this.child) return;
    // With setpriv the broker dies with us even when we are killed outright.
    const [command, args] = HAS_SETPRIV
      ? ['setpriv', ['--pdeathsig', 'KILL', this.binary, '-c', this.configPath]]
      : [this.binary, ['-c', this.configPath]];
    const child = spawn(command, args, { stdio: ['ignore', 'ignore', 'pipe'] });
    this.child = child;
    child.stderr.setEncoding('utf8');
    child.stderr.on('data', (text) => {
      for (const line of text.split('\n')) if (line.trim()) this.log(`mosquitto: ${line.trim()}`);
    });
    const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
    child.once('error', (error) => this.log(`mosquitto: ${error.message}`));
    exited.then(() => {
      if (this.child === child) this.child = null;
    });
    this.exited = exited;
    const deadline = Date.now() + 10_000;
    while (Date.now() < deadline) {
      if (this.child !== child) throw new Error('mosquitto exited while starting');
      if (await canConnect(this.port)) return;
      await new Promise((r) => setTimeout(r, 50));
    }
    throw new Error(`mosquitto did not listen on ${this.port}`);
  }

  async stop(signal = 'SIGTERM') {
    const child = this.child;
    if (!child) return;
    if (child.signalCode === 'SIGSTOP' || this.frozen) this.thaw();
    child.kill(signal);
    const timer = setTimeout(() => child.kill('SIGKILL'), 3000);
    await this.exited;
    clearTimeout(timer);
  }

  // A broker that keeps its sockets open but answers nothing.
  freeze() {
    if (!this.child) throw new Error('broker is not running');
    this.child.kill('SIGSTOP');
    this.frozen = true;
  }

  thaw() {
    if (!this.child) throw new Error('broker is not running');
    this.child.kill('SIGCONT');
    this.frozen = false;
  }

  async restart() {
    await this.stop();
    await this.start();
  }
}
