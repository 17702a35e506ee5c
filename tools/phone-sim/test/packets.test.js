import assert from 'node:assert/strict';
import { test } from 'node:test';
import nacl from 'tweetnacl';
import { HEADER_BYTES, buildCertificatePacket, cutAfterTag, parseCertificatePacket } from '../src/cert_packet.js';
import { PacketError, openFromDesktop, sealForDesktop, sharedKey } from '../src/packets.js';
import { loadSchema } from '../src/schema.js';

const desktop = nacl.box.keyPair();
const phone = nacl.box.keyPair();
const phoneSide = sharedKey(desktop.publicKey, phone.secretKey);
const desktopSide = nacl.box.before(phone.publicKey, desktop.secretKey);

test('opens the desktop layout: 06 01, tag and ciphertext of type+command, nonce last', () => {
  const command = Buffer.from('0a03616263', 'hex');
  const nonce = nacl.randomBytes(24);
  const box = nacl.box.after(Buffer.concat([Buffer.from([6]), command]), nonce, desktopSide);
  const packet = Buffer.concat([Buffer.from([6, 1]), box, nonce]);
  assert.equal(packet.length, 2 + 16 + 1 + command.length + 24);
  assert.deepEqual(openFromDesktop(packet, phoneSide), { type: 6, command });
  assert.deepEqual(openFromDesktop(Buffer.from('060103ab', 'hex'), null), { type: 3, command: Buffer.from('ab', 'hex') });
});

test('refuses desktop packets that are short, tampered, unsealed while a key is set, or headerless', () => {
  const sealed = Buffer.concat([Buffer.from([6, 1]), nacl.box.after(Buffer.from([3, 0x10, 0]), new Uint8Array(24), desktopSide), new Uint8Array(24)]);
  const tampered = Buffer.from(sealed);
  tampered[5] ^= 1;
  for (const bad of [tampered, Buffer.from('0601031000', 'hex'), sealed.subarray(0, 42), Buffer.from('0701'), Buffer.alloc(0)]) {
    assert.throws(() => openFromDesktop(bad, phoneSide), PacketError);
  }
});

test('seals for the desktop as nonce first, then the box of header, type and command', () => {
  const command = Buffer.from('1000', 'hex');
  const packet = sealForDesktop(2, command, phoneSide);
  assert.equal(packet.length, 24 + 16 + 2 + 1 + command.length);
  const plain = nacl.box.open.after(packet.subarray(24), packet.subarray(0, 24), desktopSide);
  assert.deepEqual(Buffer.from(plain), Buffer.from('0601021000', 'hex'));
  assert.deepEqual(sealForDesktop(2, command, null), Buffer.from('0601021000', 'hex'));
});

test('certificate packets: fixed 97-byte header, tagged entries, later tags win, cut packets fail', () => {
  const signingKey = nacl.sign.keyPair().secretKey;
  const packet = buildCertificatePacket({ signingKey, serial: 1, subject: 42, entries: [['E', Buffer.alloc(32, 1)], ['t', 'ab'], ['E', Buffer.alloc(32, 2)]] });
  const { entries } = parseCertificatePacket(packet);
  assert.deepEqual(entries.get('E'), Buffer.alloc(32, 2));
  assert.equal(entries.get('t').toString(), 'ab');
  assert.equal(parseCertificatePacket(packet.subarray(0, HEADER_BYTES)).entries.size, 0);
  assert.deepEqual([...packet.subarray(HEADER_BYTES + 34, HEADER_BYTES + 38)], [0x74, 0x02, 0x61, 0x62]);
  assert.throws(() => parseCertificatePacket(cutAfterTag(packet)), RangeError);
});

test('the schema writes a set field even at its default', () => {
  const schema = loadSchema();
  assert.equal(schema.encode('ContactRequest', { from: 0 }).toString('hex'), '1000');
  assert.equal(schema.encode('RichMessage', { status: -2 }).toString('hex'), '2003');
});
