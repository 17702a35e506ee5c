// Starts the simulator as the desktop's tests do, and reads its JSON lines.
import { spawn } from 'node:child_process';
import path from 'node:path';
import readline from 'node:readline';
import { fileURLToPath } from 'node:url';

const MAIN = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../src/main.js');

export class Sim {
  static async start(args = []) {
    const sim = new Sim(args);
    sim.ready = await sim.waitFor((e) => e.event === 'ready', 60_000);
    return sim;
  }

  constructor(args) {
    this.child = spawn(process.execPath, [MAIN, '--port', '0', ...args], { stdio: ['pipe', 'pipe', 'pipe'] });
    this.events = [];
    this.waiters = [];
    this.stderr = '';
    this.nextId = 1;
    this.child.stderr.on('data', (d) => {
      this.stderr += d;
    });
    readline.createInterface({ input: this.child.stdout }).on('line', (line) => {
      const event = JSON.parse(line);
      this.events.push(event);
      for (const waiter of [...this.waiters]) {
        if (waiter.predicate(event)) {
          this.waiters.splice(this.waiters.indexOf(waiter), 1);
          waiter.resolve(event);
        }
      }
    });
    this.exited = new Promise((resolve) => this.child.once('exit', (code) => resolve(code)));
  }

  // The first event matching, seen already or still to come.
  waitFor(predicate, timeoutMs = 15_000, { since = 0 } = {}) {
    const seen = this.events.slice(since).find(predicate);
    if (seen) return Promise.resolve(seen);
    return new Promise((resolve, reject) => {
      const waiter = { predicate, resolve };
      this.waiters.push(waiter);
      const timer = setTimeout(() => {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        reject(new Error(`no matching event within ${timeoutMs} ms; stderr:\n${this.stderr.slice(-2000)}`));
      }, timeoutMs);
      const settle = waiter.resolve;
      waiter.resolve = (e) => {
        clearTimeout(timer);
        settle(e);
      };
    });
  }

  mark() {
    return this.events.length;
  }

  async command(object) {
    const id = this.nextId++;
    const reply = this.waitFor((e) => e.event === 'reply' && e.id === id);
    this.child.stdin.write(`${JSON.stringify({ ...object, id })}\n`);
    const result = await reply;
    if (!result.ok) throw new Error(`${object.cmd}: ${result.error}`);
    return result;
  }

  async stop() {
    if (this.child.exitCode !== null) return this.child.exitCode;
    this.child.stdin.end();
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 10_000);
    const code = await this.exited;
    clearTimeout(timer);
    return code;
  }
}
