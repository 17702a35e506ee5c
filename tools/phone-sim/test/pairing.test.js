import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { after, before, describe, test } from 'node:test';
import { HEADER_BYTES, parseCertificatePacket } from '../src/cert_packet.js';
import { Desktop } from '../testkit/desktop.js';
import { Sim } from '../testkit/sim.js';

describe('pairing API', () => {
  let sim;
  before(async () => {
    sim = await Sim.start();
  });
  after(async () => {
    assert.equal(await sim.stop(), 0);
  });

  test('answers a well-formed QR request with a certificate packet naming the desktop key', async () => {
    const desktop = new Desktop(sim);
    const answer = await desktop.getQr();
    assert.equal(answer.success, true);
    assert.equal(typeof answer.access_token, 'string');
    assert.equal(answer.verify_key, desktop.verifyKey);
    assert.equal(answer.update_available, false);
    assert.equal(answer.update_required, false);
    const packet = Buffer.from(answer.qr, 'base64');
    assert.ok(packet.length > HEADER_BYTES);
    const { entries } = parseCertificatePacket(packet);
    assert.deepEqual(entries.get('E'), Buffer.from(desktop.box.publicKey));
  });

  const badQrRequests = [
    ['wrong content type', (d) => d.api('/get_qr', d.qrBody(), { 'Content-Type': 'application/json' }), 415],
    ['old build', (d) => d.api('/get_qr', { ...d.qrBody(), app_version: '37' }), 400],
    ['members out of order', (d) => {
      const { public_key: pk, ...rest } = d.qrBody();
      return d.api('/get_qr', { ...rest, public_key: pk });
    }, 400],
    ['upper-case hex key', (d) => d.api('/get_qr', { ...d.qrBody(), public_key: d.qrBody().public_key.toUpperCase() }), 400],
    ['time as a number', (d) => d.api('/get_qr', { ...d.qrBody(), time: Date.now() }), 400],
    ['not JSON', (d) => d.api('/get_qr', 'public_key=1'), 400],
  ];
  for (const [name, send, status] of badQrRequests) {
    test(`refuses a QR request with ${name}`, async () => {
      const mark = sim.mark();
      const res = await send(new Desktop(sim));
      assert.equal(res.status, status);
      assert.equal(JSON.parse(res.body).success, false);
      await sim.waitFor((e) => e.event === 'violation' && e.endpoint === '/get_qr', 5000, { since: mark });
    });
  }

  test('keeps polls waiting until the phone accepts, then issues a client certificate for the desktop key', async () => {
    const desktop = new Desktop(sim);
    await desktop.getQr();
    desktop.newRsaKey();
    const waiting = await desktop.poll();
    assert.equal(waiting.status, 200);
    assert.deepEqual(JSON.parse(waiting.body), { ready: false });

    const { pairing } = await sim.command({ cmd: 'accept' });
    assert.equal(typeof pairing, 'number');
    const res = await desktop.poll();
    const answer = JSON.parse(res.body);
    assert.equal(answer.ready, true);
    assert.equal(answer.user_topic, undefined);
    assert.deepEqual(answer.mqtt_servers, [{ host: '127.0.0.1', port: sim.ready.brokerPort }]);

    const bundle = Buffer.from(answer.client_certificate, 'base64').toString('utf8');
    const pems = bundle.match(/-----BEGIN CERTIFICATE-----[^-]+-----END CERTIFICATE-----/g);
    assert.equal(pems.length, 2);
    const client = new crypto.X509Certificate(pems[0]);
    const ca = new crypto.X509Certificate(pems[1]);
    assert.ok(client.checkIssued(ca) && client.verify(ca.publicKey));
    assert.equal(ca.fingerprint256, new crypto.X509Certificate(desktop.ca).fingerprint256);
    const ours = crypto.createPublicKey(crypto.createPrivateKey(desktop.rsaPrivatePem));
    assert.ok(client.publicKey.export({ format: 'der', type: 'spki' }).equals(ours.export({ format: 'der', type: 'spki' })));

    const { entries } = parseCertificatePacket(Buffer.from(answer.device_certificate, 'base64'));
    assert.equal(entries.get('E').length, 32);
    assert.match(entries.get('t').toString('utf8'), /^\d+\/[0-9a-f]+$/);
    assert.match(answer.aux_topic, /^AUX\//);
  });

  const badPolls = [
    ['an unknown token', (d) => d.poll('nope'), 401],
    ['a PEM with LF breaks', (d) => {
      d.rsaPublicPem = d.rsaPublicPem.replaceAll('\r\n', '\n');
      return d.poll();
    }, 400],
    ['a PEM with a final line break', (d) => {
      d.rsaPublicPem += '\r\n';
      return d.poll();
    }, 400],
    ['a 1024-bit key', (d) => {
      const { publicKey } = crypto.generateKeyPairSync('rsa', { modulusLength: 1024 });
      d.rsaPublicPem = `-----BEGIN PUBLIC KEY-----\r\n${publicKey.export({ format: 'der', type: 'spki' }).toString('base64')}\r\n-----END PUBLIC KEY-----`;
      return d.poll();
    }, 400],
    ['the PEM not Base64-wrapped', (d) => d.api('/query_aux', { rsa_public_key: d.rsaPublicPem }, {
      Authorization: `Token ${d.qrAnswer.access_token}`,
    }), 400],
  ];
  for (const [name, send, status] of badPolls) {
    test(`refuses a poll with ${name}`, async () => {
      const desktop = new Desktop(sim);
      await desktop.getQr();
      desktop.newRsaKey();
      const res = await send(desktop);
      assert.equal(res.status, status);
    });
  }

  test('hands over user_topic and no device certificate in the unsealed mode', async () => {
    await sim.command({ cmd: 'mode', deviceCertificate: false });
    try {
      const answer = await new Desktop(sim).pair();
      assert.equal(answer.device_certificate, undefined);
      assert.match(answer.user_topic, /^PRV\//);
    } finally {
      await sim.command({ cmd: 'mode', deviceCertificate: true });
    }
  });

  test('demands an update in the update mode', async () => {
    await sim.command({ cmd: 'mode', updateRequired: true, updateAvailable: true });
    try {
      const answer = await new Desktop(sim).getQr();
      assert.equal(answer.update_required, true);
      assert.equal(answer.update_available, true);
    } finally {
      await sim.command({ cmd: 'mode', updateRequired: false, updateAvailable: false });
    }
  });

  // Each fault and what the desktop must then see.
  const faults = [
    ['qr-http-500', 'qr', (res) => assert.equal(res.status, 500)],
    ['qr-not-json', 'qr', (res) => assert.throws(() => JSON.parse(res.body))],
    ['qr-wrong-types', 'qr', (res) => assert.equal(typeof JSON.parse(res.body).access_token, 'number')],
    ['qr-success-false', 'qr', (res) => assert.equal(JSON.parse(res.body).success, false)],
    ['qr-null-flags', 'qr', (res) => {
      const body = JSON.parse(res.body);
      assert.equal(body.update_available, null);
      assert.ok(!('update_required' in body));
    }],
    ['qr-cut-packet', 'qr', (res) => assert.throws(() => parseCertificatePacket(Buffer.from(JSON.parse(res.body).qr, 'base64')), RangeError)],
    ['aux-http-500', 'aux', (res) => assert.equal(res.status, 500)],
    ['aux-not-json', 'aux', (res) => assert.throws(() => JSON.parse(res.body))],
    ['aux-wrong-types', 'aux', (res) => assert.equal(typeof JSON.parse(res.body).mqtt_servers[0].port, 'string')],
    ['aux-ready-missing', 'aux', (res) => assert.deepEqual(JSON.parse(res.body), {})],
    ['aux-no-topic', 'aux', (res) => assert.ok(!deviceEntries(res).has('t'))],
    ['aux-no-key', 'aux', (res) => assert.ok(!deviceEntries(res).has('E'))],
    ['aux-short-key', 'aux', (res) => assert.equal(deviceEntries(res).get('E').length, 31)],
    ['aux-weak-key', 'aux', (res) => assert.deepEqual(deviceEntries(res).get('E'), Buffer.alloc(32))],
    ['aux-cut-packet', 'aux', (res) => assert.throws(() => deviceEntries(res), RangeError)],
    ['aux-two-servers', 'aux', (res) => assert.equal(JSON.parse(res.body).mqtt_servers.length, 2)],
    ['aux-extra-user-topic', 'aux', (res) => assert.equal(JSON.parse(res.body).user_topic, 'PRV/not-this-one')],
  ];
  for (const [fault, endpoint, expect] of faults) {
    test(`fault ${fault}`, async () => {
      const desktop = new Desktop(sim);
      if (endpoint === 'aux') {
        await desktop.getQr();
        desktop.newRsaKey();
        await sim.command({ cmd: 'accept' });
      }
      await sim.command({ cmd: 'faults', set: [fault] });
      try {
        expect(endpoint === 'qr' ? await desktop.api('/get_qr', desktop.qrBody()) : await desktop.poll());
      } finally {
        await sim.command({ cmd: 'faults', set: [] });
      }
    });
  }

  test('a dropped connection fault closes the socket without an answer', async () => {
    await sim.command({ cmd: 'faults', set: ['qr-drop'] });
    try {
      const desktop = new Desktop(sim);
      await assert.rejects(desktop.api('/get_qr', desktop.qrBody()), /socket hang up|ECONNRESET/);
    } finally {
      await sim.command({ cmd: 'faults', set: [] });
    }
  });

  test('refuses an unknown fault name', async () => {
    await assert.rejects(sim.command({ cmd: 'faults', set: ['no-such-fault'] }), /unknown fault/);
  });
});

function deviceEntries(res) {
  return parseCertificatePacket(Buffer.from(JSON.parse(res.body).device_certificate, 'base64')).entries;
}
