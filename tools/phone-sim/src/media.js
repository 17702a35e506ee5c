// Attachment bytes: sealing with the Salsa20 stream (8-byte nonce, counter from 0)
// and small generated PNG pictures for the demo's photo messages.
import crypto from 'node:crypto';
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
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

// A one-page PDF whose page says `text`, with a correct cross-reference table.
export function simplePdf(text) {
  const stream = `BT /F1 24 Tf 72 720 Td (${text.replace(/[()\\]/g, '')}) Tj ET`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let body = '%PDF-1.4\n';
  const offsets = objects.map((object, i) => {
    const offset = body.length;
    body += `${i + 1} 0 obj\n${object}\nendobj\n`;
    return offset;
  });
  const xref = body.length;
  body += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  body += offsets.map((o) => `${String(o).padStart(10, '0')} 00000 n \n`).join('');
  body += `trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
  return Buffer.from(body, 'latin1');
}

// One second of a 440 Hz tone as 16-bit mono WAV.
export function toneWav(seconds = 1, rate = 8000) {
  const samples = Math.round(seconds * rate);
  const data = Buffer.alloc(samples * 2);
  for (let i = 0; i < samples; i += 1) {
    data.writeInt16LE(Math.round(8000 * Math.sin((2 * Math.PI * 440 * i) / rate)), i * 2);
  }
  const header = Buffer.alloc(44);
  header.write('RIFF', 0, 'ascii');
  header.writeUInt32LE(36 + data.length, 4);
  header.write('WAVEfmt ', 8, 'ascii');
  header.writeUInt32LE(16, 16);
  header.writeUInt16LE(1, 20);
  header.writeUInt16LE(1, 22);
  header.writeUInt32LE(rate, 24);
  header.writeUInt32LE(rate * 2, 28);
  header.writeUInt16LE(2, 32);
  header.writeUInt16LE(16, 34);
  header.write('data', 36, 'ascii');
  header.writeUInt32LE(data.length, 40);
  return Buffer.concat([header, data]);
}

// A two-second test clip made by ffmpeg; a few placeholder bytes where ffmpeg is missing.
export function testClip() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'phone-sim-clip-'));
  const out = path.join(dir, 'clip.mp4');
  try {
    const made = spawnSync('ffmpeg', ['-loglevel', 'error', '-f', 'lavfi', '-i',
      'testsrc=duration=2:size=320x240:rate=10', '-pix_fmt', 'yuv420p', out], { timeout: 30_000 });
    return made.status === 0 ? fs.readFileSync(out) : Buffer.from('not a real video');
  } catch {
    return Buffer.from('not a real video');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}
