// Certificate packets handed out by the pairing API: a 64-byte signature, six
// fixed header fields (97 bytes in all), then tagged entries (tag, length, value).
import nacl from 'tweetnacl';

export const HEADER_BYTES = 97;
const PACKET_VERSION = 1;

function u32(value) {
  const b = Buffer.alloc(4);
  b.writeUInt32BE(value >>> 0);
  return b;
}

function u64(value) {
  const b = Buffer.alloc(8);
  b.writeBigUInt64BE(BigInt(value));
  return b;
}

function encodeEntries(entries) {
  const parts = [];
  for (const [tag, raw] of entries) {
    const value = Buffer.isBuffer(raw) || raw instanceof Uint8Array ? Buffer.from(raw) : Buffer.from(String(raw), 'utf8');
    if (tag.length !== 1 || value.length > 255) throw new Error(`bad certificate entry ${tag}`);
    parts.push(Buffer.from([tag.charCodeAt(0), value.length]), value);
  }
  return Buffer.concat(parts);
}

// entries: array of [tag, Buffer|string]; signed with the issuer's Ed25519 key.
export function buildCertificatePacket({ signingKey, serial, subject, entries, validForMs = 3600_000 }) {
  const now = Date.now();
  const header = Buffer.concat([
    Buffer.from([PACKET_VERSION]),
    u32(serial),
    u64(now),
    u64(now + validForMs),
    u64(subject),
    u32(0),
  ]);
  const body = Buffer.concat([header, encodeEntries(entries)]);
  const signature = Buffer.from(nacl.sign.detached(body, signingKey));
  return Buffer.concat([signature, body]);
}

// The reading side, as lenient as the desktop's: later tags win, short values are kept.
export function parseCertificatePacket(packet) {
  const bytes = Buffer.from(packet);
  const entries = new Map();
  let at = HEADER_BYTES;
  while (at < bytes.length) {
    const tag = String.fromCharCode(bytes[at]);
    if (at + 1 >= bytes.length) throw new RangeError('certificate entry without length');
    const length = bytes[at + 1];
    entries.set(tag, bytes.subarray(at + 2, Math.min(at + 2 + length, bytes.length)));
    at += 2 + length;
  }
  return { signature: bytes.subarray(0, 64), entries };
}

// A packet cut right after the tag byte of its last entry (no length byte follows).
export function cutAfterTag(packet, tag = 't') {
  return Buffer.concat([packet, Buffer.from([tag.charCodeAt(0)])]);
}
