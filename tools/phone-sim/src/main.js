#!/usr/bin/env node
// Everything the desktop talks to, in one process: pairing API, mosquitto broker,
// the phone, and the object server. See README.md for options and commands.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import readline from 'node:readline';
import { parseArgs } from 'node:util';
import nacl from 'tweetnacl';
import { Broker, freePort } from './broker.js';
import { makeControl, parseCommandLine } from './control.js';
import { Load } from './load.js';
import { buildDemoStore } from './demo_data.js';
import { ObjectServer } from './object_server.js';
import { PairingApi } from './pairing_api.js';
import { Phone } from './phone.js';
import { caPem, createCa, issueClientKeyAndCertificate, issueServerCertificate, loadCa, writeCa } from './pki.js';
import { DEFAULT_PROTO, loadSchema } from './schema.js';
import { PhoneStore } from './store.js';

const DEMO_PORTS = { pairing: 47441, object: 47442, broker: 47443 };

const OPTIONS = {
  port: { type: 'string' },
  'pairing-port': { type: 'string' },
  'object-port': { type: 'string' },
  'broker-port': { type: 'string' },
  'ca-cert': { type: 'string' },
  'ca-key': { type: 'string' },
  'make-ca': { type: 'string' },
  demo: { type: 'boolean', default: false },
  'accept-after': { type: 'string' },
  chatter: { type: 'string' },
  'receipt-delay': { type: 'string' },
  'no-device-cert': { type: 'boolean', default: false },
  'update-required': { type: 'boolean', default: false },
  'update-available': { type: 'boolean', default: false },
  fault: { type: 'string', multiple: true, default: [] },
  'app-version': { type: 'string', default: '38' },
  empty: { type: 'boolean', default: false },
  proto: { type: 'string', default: DEFAULT_PROTO },
  mosquitto: { type: 'string', default: 'mosquitto' },
  'ignore-stdin': { type: 'boolean', default: false },
  verbose: { type: 'boolean', default: false },
  help: { type: 'boolean', default: false },
};

function number(value, fallback) {
  if (value === undefined) return fallback;
  const n = Number(value);
  if (!Number.isInteger(n) || n < 0) throw new Error(`not a whole number: ${value}`);
  return n;
}

function out(object) {
  process.stdout.write(`${JSON.stringify(object)}\n`);
}

function stdinIsDevNull() {
  try {
    const stdin = fs.fstatSync(0);
    return stdin.isCharacterDevice() && stdin.rdev === fs.statSync('/dev/null').rdev;
  } catch {
    return false;
  }
}

async function main() {
  const { values: opts } = parseArgs({ options: OPTIONS, strict: true });
  if (opts.help) {
    process.stderr.write(fs.readFileSync(new URL('../README.md', import.meta.url), 'utf8'));
    return;
  }
  const log = (line) => process.stderr.write(`[phone-sim] ${line}\n`);
  const verbose = opts.verbose ? log : () => {};

  if (opts['make-ca']) {
    // Made once: a desktop build may already embed this CA, so an existing one is kept.
    const dir = path.resolve(opts['make-ca']);
    const existing = { certPath: path.join(dir, 'ca.pem'), keyPath: path.join(dir, 'ca-key.pem') };
    const kept = fs.existsSync(existing.certPath) && fs.existsSync(existing.keyPath);
    const written = kept ? existing : writeCa(createCa(), dir);
    out({ event: 'ca-written', caPath: written.certPath, caKeyPath: written.keyPath, existing: kept });
    return;
  }

  // --port 0: every service on a free port; --port N: N, N+1, N+2.
  const base = number(opts.port, undefined);
  const fromBase = (offset, fallback) => (base === undefined ? fallback : base && base + offset);
  const ports = {
    pairing: number(opts['pairing-port'], fromBase(0, DEMO_PORTS.pairing)),
    object: number(opts['object-port'], fromBase(1, DEMO_PORTS.object)),
    broker: number(opts['broker-port'], fromBase(2, DEMO_PORTS.broker)),
  };
  const acceptAfterMs = number(opts['accept-after'], opts.demo ? 3000 : 0);
  const chatterSeconds = number(opts.chatter, opts.demo ? 30 : 0);
  const receiptDelayMs = number(opts['receipt-delay'], opts.demo ? 1500 : 0);
  const faults = opts.fault.flatMap((f) => f.split(',')).filter(Boolean);

  // Events go out only after the ready line, so that line is always the first.
  let ready = false;
  const emit = (object) => {
    if (ready) out(object);
  };

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vexora-phone-sim-'));
  const cleanups = [];
  let stopping = false;
  const shutdown = async (code = 0) => {
    if (stopping) return;
    stopping = true;
    for (const cleanup of cleanups.reverse()) {
      try {
        await cleanup();
      } catch (error) {
        log(`stopping: ${error.message}`);
      }
    }
    fs.rmSync(dir, { recursive: true, force: true });
    process.exit(code);
  };
  for (const signal of ['SIGTERM', 'SIGINT', 'SIGHUP']) process.on(signal, () => shutdown(0));

  try {
    let ca;
    let caPath;
    if (opts['ca-cert'] || opts['ca-key']) {
      if (!opts['ca-cert'] || !opts['ca-key']) throw new Error('--ca-cert and --ca-key go together');
      ca = loadCa(opts['ca-cert'], opts['ca-key']);
      caPath = path.resolve(opts['ca-cert']);
    } else {
      ca = createCa();
      caPath = path.join(dir, 'ca.pem');
      fs.writeFileSync(caPath, caPem(ca)); // the certificate only: the key stays in memory
    }
    const serverCert = issueServerCertificate(ca);
    const phoneCert = issueClientKeyAndCertificate(ca, 'vexora-phone');
    const schema = loadSchema(opts.proto);

    const objects = new ObjectServer({ dir: path.join(dir, 'objects'), ca: caPem(ca), serverCert, emit, log });
    cleanups.push(() => objects.close());
    ports.object = await objects.listen(ports.object);

    const store = opts.empty
      ? new PhoneStore({ owner: { pin: 1000000, name: 'Me' } })
      : buildDemoStore({ putObject: (bytes) => objects.put(bytes) });

    if (ports.broker === 0) ports.broker = await freePort();
    const broker = new Broker({
      dir, port: ports.broker, caPath, certPem: serverCert.certPem, keyPem: serverCert.keyPem, binary: opts.mosquitto, log: verbose,
    });
    cleanups.push(() => broker.stop());
    await broker.start();

    const phone = new Phone({ schema, store, objects, emit, receiptDelayMs, log });
    cleanups.push(() => phone.close());
    await phone.connect({ port: ports.broker, ca: caPem(ca), certPem: phoneCert.certPem, keyPem: phoneCert.keyPem });

    const pairing = new PairingApi({
      ca,
      serverCert,
      phone,
      phoneKeys: nacl.box.keyPair(),
      phonePin: store.owner.pin,
      brokerPort: ports.broker,
      appVersion: opts['app-version'],
      acceptAfterMs,
      emit,
      log,
    });
    pairing.mode.deviceCertificate = !opts['no-device-cert'];
    pairing.mode.updateRequired = opts['update-required'];
    pairing.mode.updateAvailable = opts['update-available'];
    pairing.setFaults(faults);
    cleanups.push(() => pairing.close());
    ports.pairing = await pairing.listen(ports.pairing);

    if (chatterSeconds > 0) {
      const timer = setInterval(() => {
        if (!phone.session) return;
        try {
          phone.receiveMessage();
        } catch (error) {
          log(`chatter: ${error.message}`);
        }
      }, chatterSeconds * 1000);
      cleanups.push(() => clearInterval(timer));
    }

    const load = new Load({ phone, store });
    cleanups.push(() => load.pause());
    const control = makeControl({ pairing, phone, broker, load, shutdown });
    if (!opts['ignore-stdin'] && !stdinIsDevNull()) {
      const lines = readline.createInterface({ input: process.stdin });
      lines.on('line', async (line) => {
        let request;
        try {
          request = parseCommandLine(line);
          if (!request) return;
          const result = await control(request);
          out({ event: 'reply', cmd: request.cmd, id: request.id ?? null, ok: true, ...result });
        } catch (error) {
          out({ event: 'reply', cmd: request?.cmd ?? null, id: request?.id ?? null, ok: false, error: error.message });
        }
      });
      lines.on('close', () => shutdown(0));
    }

    ready = true;
    out({
      event: 'ready',
      pid: process.pid,
      pairingPort: ports.pairing,
      pairingUrl: `https://127.0.0.1:${ports.pairing}`,
      objectPort: ports.object,
      objectUrl: objects.baseUrl,
      brokerHost: '127.0.0.1',
      brokerPort: ports.broker,
      caPath,
      phonePin: store.owner.pin,
      sealed: pairing.mode.deviceCertificate,
    });
    log(`ready: pairing API ${ports.pairing}, object server ${ports.object}, broker ${ports.broker}`);
  } catch (error) {
    log(`could not start: ${error.stack ?? error.message}`);
    await shutdown(1);
  }
}

main().catch((error) => {
  process.stderr.write(`[phone-sim] ${error.stack ?? error.message}\n`);
  process.exit(1);
});
