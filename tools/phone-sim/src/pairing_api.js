// The pairing API: hands out QR codes, and once the phone has accepted one, the
// broker credentials for the desktop that shows it.
import crypto from 'node:crypto';
import https from 'node:https';
import nacl from 'tweetnacl';
import { buildCertificatePacket, cutAfterTag } from './cert_packet.js';
import { caPem, issueClientCertificateFor } from './pki.js';

const JSON_TYPE = 'application/json; charset=UTF-8';
const HEX64 = /^[0-9a-f]{64}$/;
const PEM_PUBLIC = /^-----BEGIN PUBLIC KEY-----\r\n([A-Za-z0-9+/]+={0,2})\r\n-----END PUBLIC KEY-----$/;

export const PAIRING_FAULTS = Object.freeze([
  'qr-http-500', 'qr-not-json', 'qr-wrong-types', 'qr-success-false', 'qr-cut-packet', 'qr-null-flags', 'qr-drop',
  'aux-http-500', 'aux-not-json', 'aux-wrong-types', 'aux-ready-missing', 'aux-no-topic', 'aux-no-key',
  'aux-short-key', 'aux-weak-key', 'aux-cut-packet', 'aux-two-servers', 'aux-extra-user-topic', 'aux-drop',
]);

class RequestError extends Error {
  constructor(status, message) {
    super(message);
    this.status = status;
  }
}

function strictBase64(text) {
  if (typeof text !== 'string' || !/^[A-Za-z0-9+/]*={0,2}$/.test(text) || text.length % 4 !== 0) return null;
  const bytes = Buffer.from(text, 'base64');
  return bytes.toString('base64') === text ? bytes : null;
}

// The desktop's RSA public key: one-line PKCS#8-style PEM with CRLF, 2048 bits, e = 65537.
export function checkPublicKeyPem(pem) {
  const match = PEM_PUBLIC.exec(pem);
  if (!match) throw new RequestError(400, 'rsa_public_key is not a one-line PEM public key with CRLF breaks and no final break');
  const der = strictBase64(match[1]);
  if (!der) throw new RequestError(400, 'rsa_public_key PEM body is not canonical Base64');
  let key;
  try {
    key = crypto.createPublicKey({ key: der, format: 'der', type: 'spki' });
  } catch {
    throw new RequestError(400, 'rsa_public_key is not a SubjectPublicKeyInfo');
  }
  const details = key.asymmetricKeyDetails;
  if (key.asymmetricKeyType !== 'rsa' || details.modulusLength !== 2048 || details.publicExponent !== 65537n) {
    throw new RequestError(400, 'rsa_public_key is not a 2048-bit RSA key with exponent 65537');
  }
  if (!key.export({ format: 'der', type: 'spki' }).equals(der)) {
    throw new RequestError(400, 'rsa_public_key DER is not in canonical form');
  }
  return `-----BEGIN PUBLIC KEY-----\n${match[1].match(/.{1,64}/g).join('\n')}\n-----END PUBLIC KEY-----\n`;
}

export class PairingApi {
  constructor({ ca, serverCert, phone, phoneKeys, phonePin, brokerPort, appVersion = '38', acceptAfterMs = 0, emit, log }) {
    this.ca = ca;
    this.serverCert = serverCert;
    this.phone = phone;
    this.phoneKeys = phoneKeys;
    this.phonePin = phonePin;
    this.brokerPort = brokerPort;
    this.appVersion = appVersion;
    this.acceptAfterMs = acceptAfterMs;
    this.emit = emit;
    this.log = log;
    this.signingKey = nacl.sign.keyPair().secretKey;
    this.pairings = new Map(); // access token -> pairing
    this.nextId = 1;
    this.faults = new Set();
    this.mode = { deviceCertificate: true, updateRequired: false, updateAvailable: false };
  }

  listen(port) {
    this.server = https.createServer({ cert: this.serverCert.certPem, key: this.serverCert.keyPem }, (req, res) => {
      this.route(req, res).catch((error) => {
        this.log(`pairing api: ${error.message}`);
        if (!res.headersSent) res.writeHead(500).end();
      });
    });
    return new Promise((resolve, reject) => {
      this.server.once('error', reject);
      this.server.listen(port, '127.0.0.1', () => resolve(this.server.address().port));
    });
  }

  close() {
    for (const pairing of this.pairings.values()) clearTimeout(pairing.timer);
    this.server?.closeAllConnections?.();
    return new Promise((resolve) => (this.server ? this.server.close(() => resolve()) : resolve()));
  }

  setFaults(names) {
    for (const name of names) if (!PAIRING_FAULTS.includes(name)) throw new Error(`unknown fault ${name}`);
    this.faults = new Set(names);
  }

  async route(req, res) {
    const body = await readBody(req);
    if (req.method === 'GET' && req.url === '/downloads') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=UTF-8' });
      res.end('<!doctype html><title>Vexora downloads</title><h1>Vexora Desktop</h1><p>Build 39 is available.</p>');
      return;
    }
    const handlers = { '/get_qr': () => this.getQr(req, body), '/query_aux': () => this.queryAux(req, body) };
    const handler = handlers[req.url];
    if (!handler) return answer(res, 404, { success: false, error: 'not found' });
    if (req.method !== 'POST') return answer(res, 405, { success: false, error: 'POST only' });
    const kind = req.url === '/get_qr' ? 'qr' : 'aux';
    if (this.faults.has(`${kind}-drop`)) {
      req.socket.destroy();
      return undefined;
    }
    try {
      const result = handler();
      if (this.faults.has(`${kind}-http-500`)) return answer(res, 500, { success: false, error: 'server fault' });
      if (this.faults.has(`${kind}-not-json`)) return sendText(res, 200, '<html>not json</html>');
      return answer(res, 200, result);
    } catch (error) {
      if (!(error instanceof RequestError)) throw error;
      this.emit({ event: 'violation', endpoint: req.url, problem: error.message });
      this.log(`pairing api refused ${req.url}: ${error.message}`);
      return answer(res, error.status, { success: false, error: error.message });
    }
  }

  // ---- POST /get_qr -----------------------------------------------------------

  getQr(req, raw) {
    checkContentType(req);
    const body = parseJsonObject(raw);
    const keys = Object.keys(body);
    const expected = ['public_key', 'verify_key', 'app_version', 'time'];
    if (keys.join() !== expected.join()) throw new RequestError(400, `body members are [${keys}], not [${expected}] in that order`);
    for (const key of expected) if (typeof body[key] !== 'string') throw new RequestError(400, `${key} is not a string`);
    if (!HEX64.test(body.public_key)) throw new RequestError(400, 'public_key is not 64 lower-case hex digits');
    if (!HEX64.test(body.verify_key)) throw new RequestError(400, 'verify_key is not 64 lower-case hex digits');
    if (body.app_version !== this.appVersion) throw new RequestError(400, `app_version ${body.app_version} is not ${this.appVersion}`);
    if (!/^\d+$/.test(body.time) || Math.abs(Number(body.time) - Date.now()) > 24 * 3600_000) {
      throw new RequestError(400, 'time is not the current time in milliseconds');
    }
    const pairing = {
      id: this.nextId++,
      token: crypto.randomBytes(24).toString('hex'),
      desktopBoxKey: Buffer.from(body.public_key, 'hex'),
      verifyKey: body.verify_key,
      accepted: false,
      polls: 0,
    };
    this.pairings.set(pairing.token, pairing);
    let qr = buildCertificatePacket({
      signingKey: this.signingKey,
      serial: pairing.id,
      subject: this.phonePin,
      entries: [['E', pairing.desktopBoxKey], ['V', Buffer.from(body.verify_key, 'hex')]],
    });
    if (this.faults.has('qr-cut-packet')) qr = cutAfterTag(qr, 'x');
    if (!this.mode.updateRequired && this.acceptAfterMs > 0) {
      pairing.timer = setTimeout(() => this.accept(pairing.id).catch((e) => this.log(`accept: ${e.message}`)), this.acceptAfterMs);
    }
    this.emit({ event: 'qr-issued', pairing: pairing.id });
    if (this.faults.has('qr-success-false')) return { success: false, error: 'refused' };
    const result = {
      success: true,
      access_token: pairing.token,
      qr: qr.toString('base64'),
      verify_key: body.verify_key,
      update_available: this.mode.updateAvailable,
      update_required: this.mode.updateRequired,
    };
    if (this.faults.has('qr-null-flags')) {
      result.update_available = null;
      delete result.update_required;
    }
    if (this.faults.has('qr-wrong-types')) result.access_token = 12345;
    return result;
  }

  // The phone scans the code: the newest waiting pairing, or the one named.
  async accept(id) {
    const waiting = [...this.pairings.values()].filter((p) => !p.accepted);
    const pairing = id == null ? waiting[waiting.length - 1] : waiting.find((p) => p.id === id);
    if (!pairing) throw new Error(id == null ? 'no QR code is waiting' : `pairing ${id} is not waiting`);
    clearTimeout(pairing.timer);
    const tag = crypto.randomBytes(6).toString('hex');
    pairing.topicTail = `${this.phonePin}/${tag}`;
    pairing.userTopic = `PRV/${pairing.topicTail}`;
    pairing.auxTopic = `AUX/${this.phonePin}/${tag}`;
    await this.phone.pair({
      desktopBoxKey: this.mode.deviceCertificate ? pairing.desktopBoxKey : null,
      phoneKeys: this.phoneKeys,
      userTopic: pairing.userTopic,
      auxTopic: pairing.auxTopic,
    });
    pairing.accepted = true;
    this.emit({ event: 'paired', pairing: pairing.id, userTopic: pairing.userTopic, auxTopic: pairing.auxTopic, sealed: this.mode.deviceCertificate });
    return pairing.id;
  }

  // ---- POST /query_aux --------------------------------------------------------

  queryAux(req, raw) {
    checkContentType(req);
    const auth = req.headers.authorization ?? '';
    if (!auth.startsWith('Token ')) throw new RequestError(401, 'Authorization is not "Token " and the access token');
    const pairing = this.pairings.get(auth.slice('Token '.length));
    if (!pairing) throw new RequestError(401, 'unknown access token');
    const body = parseJsonObject(raw);
    if (Object.keys(body).join() !== 'rsa_public_key') throw new RequestError(400, 'body must hold rsa_public_key only');
    const pemBytes = strictBase64(body.rsa_public_key);
    if (!pemBytes) throw new RequestError(400, 'rsa_public_key is not Base64');
    const publicKeyPem = checkPublicKeyPem(pemBytes.toString('utf8'));
    pairing.polls += 1;
    this.emit({ event: 'poll', pairing: pairing.id, ready: pairing.accepted });
    if (!pairing.accepted) return this.faults.has('aux-ready-missing') ? {} : { ready: false };
    if (this.faults.has('aux-ready-missing')) return {};

    const clientCert = issueClientCertificateFor(this.ca, publicKeyPem, `vexora-desktop-${pairing.id}`);
    const result = {
      ready: true,
      client_certificate: Buffer.from(clientCert + caPem(this.ca), 'utf8').toString('base64'),
      aux_topic: pairing.auxTopic,
      mqtt_servers: [{ host: '127.0.0.1', port: this.brokerPort }],
    };
    if (this.mode.deviceCertificate) {
      result.device_certificate = this.deviceCertificate(pairing).toString('base64');
      if (this.faults.has('aux-extra-user-topic')) result.user_topic = 'PRV/not-this-one';
    } else {
      result.user_topic = pairing.userTopic;
    }
    if (this.faults.has('aux-two-servers')) result.mqtt_servers.push({ host: '127.0.0.2', port: 1 });
    if (this.faults.has('aux-wrong-types')) result.mqtt_servers = [{ host: '127.0.0.1', port: String(this.brokerPort) }];
    return result;
  }

  phoneKeyEntry(key) {
    if (this.faults.has('aux-short-key')) return key.subarray(0, 31);
    // A point of small order: every shared secret made with it is zero.
    if (this.faults.has('aux-weak-key')) return Buffer.alloc(32);
    return key;
  }

  deviceCertificate(pairing) {
    const entries = [];
    if (!this.faults.has('aux-no-topic')) entries.push(['t', pairing.topicTail]);
    if (!this.faults.has('aux-no-key')) {
      const key = Buffer.from(this.phoneKeys.publicKey);
      entries.push(['E', this.phoneKeyEntry(key)]);
    }
    entries.push(['n', 'Vexora Phone']);
    const packet = buildCertificatePacket({ signingKey: this.signingKey, serial: pairing.id, subject: this.phonePin, entries });
    return this.faults.has('aux-cut-packet') ? cutAfterTag(packet, 'x') : packet;
  }
}

function checkContentType(req) {
  if (req.headers['content-type'] !== JSON_TYPE) {
    throw new RequestError(415, `Content-Type is ${JSON.stringify(req.headers['content-type'] ?? null)}, not "${JSON_TYPE}"`);
  }
}

function parseJsonObject(raw) {
  let body;
  try {
    body = JSON.parse(raw.toString('utf8'));
  } catch {
    throw new RequestError(400, 'body is not JSON');
  }
  if (!body || typeof body !== 'object' || Array.isArray(body)) throw new RequestError(400, 'body is not a JSON object');
  return body;
}

function readBody(req) {
  return new Promise((resolve, reject) => {
    const parts = [];
    let size = 0;
    req.on('data', (part) => {
      size += part.length;
      if (size > 64 * 1024) {
        reject(new Error('request body too large'));
        req.destroy();
      } else {
        parts.push(part);
      }
    });
    req.on('end', () => resolve(Buffer.concat(parts)));
    req.on('error', reject);
  });
}

function answer(res, status, object) {
  sendText(res, status, JSON.stringify(object), 'application/json; charset=utf-8');
}

function sendText(res, status, text, type = 'text/html; charset=utf-8') {
  res.writeHead(status, { 'Content-Type': type, 'Content-Length': Buffer.byteLength(text) });
  res.end(text);
}
