// Packet framing on the phone's side. The two directions differ:
//   desktop -> phone: 06 01 | box (16-byte tag + ciphertext of type+command) | 24-byte nonce
//   phone -> desktop: 24-byte nonce | box of (2 header bytes, type, command)
// Without a box key both directions are 06 01 | type | command.
import nacl from 'tweetnacl';

export const HEADER = Buffer.from([0x06, 0x01]);
const NONCE = nacl.box.nonceLength;
const TAG = nacl.box.overheadLength;

export function sharedKey(theirPublicKey, mySecretKey) {
  return nacl.box.before(theirPublicKey, mySecretKey);
}

export class PacketError extends Error {}

// Opens what the desktop published. Returns { type, command } or throws PacketError.
export function openFromDesktop(payload, key) {
  const bytes = Buffer.from(payload);
  if (bytes.length < 2 || bytes[0] !== 0x06 || bytes[1] !== 0x01) {
    throw new PacketError(`packet does not start with 06 01 (${bytes.subarray(0, 2).toString('hex')})`);
  }
  if (!key) {
    if (bytes.length < 3) throw new PacketError('unsealed packet without a type byte');
    return { type: bytes[2], command: bytes.subarray(3) };
  }
  if (bytes.length < 2 + TAG + 1 + NONCE) throw new PacketError(`sealed packet too short (${bytes.length} bytes)`);
  const nonce = bytes.subarray(bytes.length - NONCE);
  const box = bytes.subarray(2, bytes.length - NONCE);
  const plain = nacl.box.open.after(box, nonce, key);
  if (!plain) throw new PacketError('sealed packet does not open with the pairing key');
  return { type: plain[0], command: Buffer.from(plain.subarray(1)) };
}

export function sealForDesktop(type, command, key, header = HEADER) {
  const plain = Buffer.concat([header, Buffer.from([type]), command]);
  if (!key) return plain;
  return sealPlaintextForDesktop(plain, key);
}

export function sealPlaintextForDesktop(plain, key) {
  const nonce = nacl.randomBytes(NONCE);
  return Buffer.concat([Buffer.from(nonce), Buffer.from(nacl.box.after(plain, nonce, key))]);
}

// The desktop's way of sealing, for the self-tests' stand-in desktop.
export function sealAsDesktop(type, command, key) {
  const plain = Buffer.concat([Buffer.from([type]), command]);
  if (!key) return Buffer.concat([HEADER, plain]);
  const nonce = nacl.randomBytes(NONCE);
  return Buffer.concat([HEADER, Buffer.from(nacl.box.after(plain, nonce, key)), Buffer.from(nonce)]);
}

// The desktop's way of opening, for the self-tests' stand-in desktop.
export function openAsDesktop(payload, key) {
  const bytes = Buffer.from(payload);
  let plain = bytes;
  if (key) {
    if (bytes.length < NONCE + TAG) throw new PacketError('sealed packet too short');
    const opened = nacl.box.open.after(bytes.subarray(NONCE), bytes.subarray(0, NONCE), key);
    if (!opened) throw new PacketError('sealed packet does not open');
    plain = Buffer.from(opened);
  }
  if (plain.length < 3) throw new PacketError('packet without a type byte');
  return { type: plain[2], command: plain.subarray(3) };
}
