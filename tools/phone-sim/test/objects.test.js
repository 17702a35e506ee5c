import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { after, before, describe, test } from 'node:test';
import { salsa20Xor, sealAttachment } from '../src/media.js';
import { Desktop, request } from '../testkit/desktop.js';
import { Sim } from '../testkit/sim.js';

describe('object server', () => {
  let sim;
  let desktop;
  let tls;
  before(async () => {
    sim = await Sim.start();
    desktop = new Desktop(sim);
    await desktop.pair();
    tls = { ca: desktop.ca, cert: desktop.certificateBundle, key: desktop.rsaPrivatePem };
  });
  after(async () => {
    await desktop.close();
    assert.equal(await sim.stop(), 0);
  });

  // The exchange the desktop drives: create, query the offset, send the bytes in chunks.
  async function upload(bytes, chunkSize) {
    const created = await request(sim.ready.objectUrl, {
      ...tls,
      headers: {
        'Tus-Resumable': '1.0.0',
        'Upload-Metadata': `filename ${Buffer.from('AbCdEfGh12345678').toString('base64')}`,
        'Upload-Length': String(bytes.length),
      },
    });
    assert.equal(created.status, 201);
    const location = created.headers.location.split(',')[0];
    assert.match(location, new RegExp(`^https://127\\.0\\.0\\.1:${sim.ready.objectPort}/[0-9a-f]+$`));
    const head = await request(location, { ...tls, method: 'HEAD', headers: { 'Tus-Resumable': '1.0.0' } });
    assert.equal(head.headers['upload-offset'], '0');
    for (let offset = 0; offset < bytes.length; offset += chunkSize) {
      const chunk = bytes.subarray(offset, offset + chunkSize);
      const patched = await request(location, {
        ...tls,
        method: 'PATCH',
        headers: { 'Tus-Resumable': '1.0.0', 'Upload-Offset': String(offset), 'Content-Type': 'application/offset+octet-stream' },
        body: chunk,
      });
      assert.equal(patched.status, 204);
      assert.equal(Number(patched.headers['upload-offset']), offset + chunk.length);
    }
    return location;
  }

  test('stores a chunked tus upload and serves it back by plain GET at base URL + id', async () => {
    const bytes = crypto.randomBytes(300_000);
    const location = await upload(bytes, 128 * 1024);
    const id = new URL(location).pathname.slice(1);
    const got = await request(`${sim.ready.objectUrl}${id}`, { ...tls, method: 'GET' });
    assert.equal(got.status, 200);
    assert.ok(got.body.equals(bytes));
  });

  test('refuses clients without a certificate from the CA, and paths outside the store', async () => {
    await assert.rejects(request(sim.ready.objectUrl, { ca: desktop.ca, method: 'GET' }));
    for (const name of ['..%2Fca.pem', 'no-such-object']) {
      const res = await request(`${sim.ready.objectUrl}${name}`, { ...tls, method: 'GET' });
      assert.equal(res.status, 404);
    }
  });

  test('the phone unseals an uploaded attachment and checks it against the descriptor', async () => {
    await desktop.connect();
    const plain = Buffer.from('a small document\n'.repeat(100));
    const sealed = sealAttachment(plain);
    const mediaUrl = new URL(await upload(sealed.sealed, 1000)).pathname.slice(1);
    const fileData = {
      mediaUrl,
      fileName: 'doc.txt',
      fileTotalSize: plain.length,
      fileType: 4,
      fileChecksum: sealed.checksum,
      fileEncryptionKey: sealed.key,
      fileNonce: sealed.nonce,
    };
    const send = (globalID, data) => desktop.send(4, 'NewMessage', {
      richMessage: { text: 'file', globalID, creationTime: Date.now(), isGroupMessage: false, isFile: true, fileData: data },
      contact: { vxPin: 1001001 },
      isGroupMessage: false,
    });
    const mark = sim.mark();
    send(crypto.randomUUID().replaceAll('-', ''), fileData);
    const good = await sim.waitFor((e) => e.event === 'file-checked', 10_000, { since: mark });
    assert.equal(good.ok, true);

    const later = sim.mark();
    send(crypto.randomUUID().replaceAll('-', ''), { ...fileData, fileChecksum: crypto.randomBytes(32) });
    const bad = await sim.waitFor((e) => e.event === 'file-checked', 10_000, { since: later });
    assert.equal(bad.ok, false);
  });

  test('serves the sealed attachments of the demo data', async () => {
    await desktop.connect();
    const answer = await desktop.ask(5, 'MessageRequest', { from: Date.now(), contact: { vxPin: 1001002 } }, 3, 'MessageList');
    const photo = answer.richMessages.find((m) => m.fileData?.fileName === 'sunset.png');
    assert.equal(photo.fileData.fileType, 0);
    assert.ok(photo.fileData.thumbnail.length > 0);
    const got = await request(`${sim.ready.objectUrl}${photo.fileData.mediaUrl}`, { ...tls, method: 'GET' });
    const plain = salsa20Xor(got.body, photo.fileData.fileEncryptionKey, photo.fileData.fileNonce);
    assert.equal(plain.length, photo.fileData.fileTotalSize);
    assert.ok(crypto.createHash('sha256').update(plain).digest().equals(photo.fileData.fileChecksum));
    assert.equal(plain.subarray(1, 4).toString(), 'PNG');
  });
});
