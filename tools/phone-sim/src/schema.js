// The command schema, read from the desktop's own .proto at run time so the two
// sides can never drift apart silently.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import protobuf from 'protobufjs';

const here = path.dirname(fileURLToPath(import.meta.url));
export const DEFAULT_PROTO = path.resolve(here, '../../../src/core/proto/command.proto');

// Packet types, one number space per direction.
export const FromDesktop = Object.freeze({
  ContactRequest: 3,
  NewMessage: 4,
  MessageRequest: 5,
  InitialDataRequest: 6,
  IntegrityData: 7,
  ActionFromDesktop: 8,
});

export const ToDesktop = Object.freeze({
  NewMessage: 1,
  ContactsList: 2,
  MessageList: 3,
  InitialDataRespose: 4,
  IntegrityData: 5,
  Group: 6,
  MessageInfo: 7,
});

export const COMMAND_OF_DESKTOP_TYPE = Object.freeze(
  Object.fromEntries(Object.entries(FromDesktop).map(([name, type]) => [type, name])),
);

export function loadSchema(protoPath = DEFAULT_PROTO) {
  const root = protobuf.loadSync(protoPath);
  const types = {};
  for (const name of [
    'RichMessage', 'FileData', 'Contact', 'Group', 'GroupParticipant', 'GroupRecipient', 'NewMessage',
    'MessageRequest', 'MessageList', 'ContactRequest', 'ContactsList', 'InitialDataRequest',
    'InitialDataRespose', 'IntegrityData', 'MessageDigest', 'ActionFromDesktop',
  ]) {
    types[name] = root.lookupType(name);
  }
  return {
    types,
    encode(name, object) {
      const type = types[name];
      return Buffer.from(type.encode(type.fromObject(object)).finish());
    },
    decode(name, bytes) {
      return types[name].decode(bytes);
    },
    // Plain object with only the fields that were on the wire; 64-bit numbers as Number.
    toPlain(name, message) {
      return types[name].toObject(message, { longs: Number, bytes: Buffer, defaults: false, arrays: false });
    },
  };
}

export function has(message, field) {
  return Object.prototype.hasOwnProperty.call(message, field) && message[field] != null;
}

export function toNumber(value) {
  if (value == null) return 0;
  if (typeof value === 'number') return value;
  if (typeof value.toNumber === 'function') return value.toNumber();
  return Number(value);
}
