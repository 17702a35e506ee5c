// A bare-bones desktop: just enough of the other side to pair, connect and talk.
import crypto from 'node:crypto';
import fs from 'node:fs';
import https from 'node:https';
import mqtt from 'mqtt';
import nacl from 'tweetnacl';
import { parseCertificatePacket } from '../src/cert_packet.js';
import { openAsDesktop, sealAsDesktop } from '../src/packets.js';
import { loadSchema } from '../src/schema.js';

export const schema = loadSchema();
export const JSON_TYPE = 'application/json; charset=UTF-8';

export function request(url, { method = 'POST', headers = {}, body, ca, cert, key } = {}) {
  return new Promise((resolve, reject) => {
    const req = https.request(url, { method, headers, ca, cert, key }, (res) => {
      const parts = [];
      res.on('data', (p) => parts.push(p));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

export function oneLinePem(der, label) {
  return `-----BEGIN ${label}-----\r\n${der.toString('base64')}\r\n-----END ${label}-----`;
}

export class Desktop {
  constructor(sim) {
    this.sim = sim;
    this.ca = fs.readFileSync(sim.ready.caPath, 'utf8');
    this.box = nacl.box.keyPair();
    this.verifyKey = Buffer.from(nacl.sign.keyPair().publicKey).toString('hex');
    this.received = [];
    this.waiters = [];
  }

  api(path, body, headers = {}) {
    return request(`${this.sim.ready.pairingUrl}${path}`, {
      ca: this.ca,
      headers: { 'Content-Type': JSON_TYPE, ...headers },
      body: typeof body === 'string' ? body : JSON.stringify(body),
    });
  }

  qrBody() {
    return {
      public_key: Buffer.from(this.box.publicKey).toString('hex'),
      verify_key: this.verifyKey,
      app_version: '38',
      time: String(Date.now()),
    };
  }

  async getQr() {
    const res = await this.api('/get_qr', this.qrBody());
    this.qrAnswer = JSON.parse(res.body);
    return this.qrAnswer;
  }

  newRsaKey() {
    const { publicKey, privateKey } = crypto.generateKeyPairSync('rsa', { modulusLength: 2048, publicExponent: 65537 });
    this.rsaPrivatePem = oneLinePem(privateKey.export({ format: 'der', type: 'pkcs8' }), 'PRIVATE KEY');
    this.rsaPublicPem = oneLinePem(publicKey.export({ format: 'der', type: 'spki' }), 'PUBLIC KEY');
  }

  poll(token = this.qrAnswer.access_token) {
    return this.api('/query_aux', { rsa_public_key: Buffer.from(this.rsaPublicPem, 'utf8').toString('base64') }, {
      Authorization: `Token ${token}`,
    });
  }

  // QR, acceptance by the phone, ready poll; leaves the credentials on this object.
  async pair() {
    await this.getQr();
    this.newRsaKey();
    await this.sim.command({ cmd: 'accept' });
    const res = await this.poll();
    this.answer = JSON.parse(res.body);
    this.certificateBundle = Buffer.from(this.answer.client_certificate, 'base64').toString('utf8');
    if (this.answer.device_certificate) {
      const { entries } = parseCertificatePacket(Buffer.from(this.answer.device_certificate, 'base64'));
      this.userTopic = `PRV/${entries.get('t').toString('utf8')}`;
      this.key = nacl.box.before(entries.get('E'), this.box.secretKey);
    } else {
      this.userTopic = this.answer.user_topic;
      this.key = null;
    }
    this.auxTopic = this.answer.aux_topic;
    return this.answer;
  }

  async connect() {
    if (this.client) return;
    const server = this.answer.mqtt_servers[0];
    this.client = mqtt.connect({
      protocol: 'mqtts',
      host: server.host,
      port: server.port,
      ca: this.ca,
      cert: this.certificateBundle,
      key: this.rsaPrivatePem,
      protocolId: 'MQIsdp',
      protocolVersion: 3,
      clean: true,
      keepalive: 30,
      clientId: this.verifyKey.slice(0, 22),
      reconnectPeriod: 300,
    });
    this.client.on('message', (topic, payload) => this.onPacket(payload));
    await new Promise((resolve, reject) => {
      this.client.once('connect', resolve);
      this.client.once('error', reject);
    });
    await this.client.subscribeAsync(this.auxTopic, { qos: 2 });
  }

  onPacket(payload) {
    let opened;
    try {
      opened = openAsDesktop(payload, this.key);
    } catch {
      return; // the desktop drops what it cannot open
    }
    const { type, command } = opened;
    const packet = { type, command, raw: payload };
    this.received.push(packet);
    for (const waiter of [...this.waiters]) {
      if (waiter.predicate(packet)) {
        this.waiters.splice(this.waiters.indexOf(waiter), 1);
        waiter.resolve(packet);
      }
    }
  }

  // The next packet of `type` (parsed as `name`) that satisfies `predicate`.
  next(type, name, predicate = () => true, timeoutMs = 10_000) {
    const matches = (p) => p.type === type && predicate(schema.toPlain(name, schema.decode(name, p.command)));
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no packet of type ${type} within ${timeoutMs} ms`)), timeoutMs);
      this.waiters.push({
        predicate: matches,
        resolve: (p) => {
          clearTimeout(timer);
          resolve(schema.toPlain(name, schema.decode(name, p.command)));
        },
      });
    });
  }

  send(type, name, object) {
    this.client.publish(this.userTopic, sealAsDesktop(type, schema.encode(name, object), this.key), { qos: 0 });
  }

  // Sends and waits for the answer of `answerType` parsed as `answerName`.
  ask(type, name, object, answerType, answerName, predicate) {
    const answer = this.next(answerType, answerName, predicate);
    this.send(type, name, object);
    return answer;
  }

  async close() {
    if (this.client) await this.client.endAsync(true);
  }
}
