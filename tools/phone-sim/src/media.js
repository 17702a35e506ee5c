// Attachment bytes: sealing with the Salsa20 stream (8-byte nonce, counter from 0)
// and small generated PNG pictures for the demo's photo messages.
import crypto from 'node:crypto';
import zlib from 'node:zlib';
import nacl from 'tweetnacl';

export function salsa20Xor(bytes, key, nonce) {
  const out = new Uint8Array(bytes.length);
  nacl.lowlevel.crypto_stream_salsa20_xor(out, 0, bytes, 0, bytes.length, nonce, key);
  return Buffer.from(out);
}

export function sealAttachment(plain) {
  const key = crypto.randomBytes(32);
  const nonce = crypto.randomBytes(8);
  return {
    key,
    nonce,
    checksum: crypto.createHash('sha256').update(plain).digest(),
    sealed: salsa20Xor(plain, key, nonce),
  };
}

function chunk(type, data) {
  const length = Buffer.alloc(4);
  length.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(zlib.crc32(body) >>> 0);
  return Buffer.concat([length, body, crc]);
}

// RGB picture; colour(x, y) gives [r, g, b].
export function makePng(width, height, colour) {
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 2, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 3 + 1) * height);
  for (let y = 0; y < height; y += 1) {
    const row = y * (width * 3 + 1);
    for (let x = 0; x < width; x += 1) rows.set(colour(x, y), row + 1 + x * 3);
  }
  return Buffer.concat([
    Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
    chunk('IHDR', header),
    chunk('IDAT', zlib.deflateSync(rows)),
    chunk('IEND', Buffer.alloc(0)),
  ]);
}

export function sunsetPicture(width, height) {
  return makePng(width, height, (x, y) => {
    const t = y / height;
    const sun = (x - width * 0.65) ** 2 + (y - height * 0.55) ** 2 < (height * 0.18) ** 2;
    if (sun) return [255, 214, 90];
    if (t > 0.7) return [20, 60 + Math.round(40 * (1 - t)), 90];
    return [250 - Math.round(120 * t), 120 - Math.round(60 * t), 90 + Math.round(80 * t)];
  });
}
