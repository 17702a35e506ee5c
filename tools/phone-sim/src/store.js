// What the phone owns: its roster, its groups and every conversation's messages.
import crypto from 'node:crypto';

export function uidOfPin(pin) {
  return String(pin).padStart(10, '0');
}

export function newGlobalId() {
  return crypto.randomUUID().replaceAll('-', '');
}

export class PhoneStore {
  constructor({ owner }) {
    this.owner = owner; // { pin, name }
    this.contacts = new Map(); // pin -> contact
    this.groups = new Map(); // groupID -> group
    this.messages = new Map(); // uid -> messages, oldest first
  }

  addContact(contact) {
    const entry = {
      isMute: false, unreadCount: 0, serverName: '', orgName: '', profileUrl: '', status: 0, ...contact,
    };
    this.contacts.set(entry.pin, entry);
    return entry;
  }

  addGroup(group) {
    const entry = { isMute: false, unreadCount: 0, participants: [], description: '', ...group };
    this.groups.set(entry.groupID, entry);
    return entry;
  }

  conversation(uid) {
    const group = this.groups.get(uid);
    if (group) return { kind: 'group', uid, group };
    for (const contact of this.contacts.values()) {
      if (uidOfPin(contact.pin) === uid) return { kind: 'contact', uid, contact };
    }
    return null;
  }

  contactConversation(pin) {
    const contact = this.contacts.get(pin);
    return contact ? { kind: 'contact', uid: uidOfPin(pin), contact } : null;
  }

  holder(conversation) {
    return conversation.kind === 'group' ? conversation.group : conversation.contact;
  }

  list(uid) {
    if (!this.messages.has(uid)) this.messages.set(uid, []);
    return this.messages.get(uid);
  }

  hasConversation(uid) {
    return (this.messages.get(uid)?.length ?? 0) > 0;
  }

  addMessage(uid, message) {
    const entry = {
      uuid: crypto.randomUUID(),
      globalID: newGlobalId(),
      text: '',
      status: 0,
      type: 0,
      isReceived: false,
      isStatus: false,
      isFile: false,
      senderName: '',
      deliveredOrReceivedTime: 0,
      readTime: 0,
      recipients: [],
      ...message,
    };
    const list = this.list(uid);
    let at = list.length;
    while (at > 0 && list[at - 1].creationTime > entry.creationTime) at -= 1;
    list.splice(at, 0, entry);
    return entry;
  }

  findByGlobalId(uid, globalID) {
    return this.messages.get(uid)?.find((m) => m.globalID === globalID) ?? null;
  }

  findByUuid(uid, uuid) {
    return this.messages.get(uid)?.find((m) => m.uuid === uuid) ?? null;
  }

  findAnywhere(globalID) {
    for (const [uid, list] of this.messages) {
      const found = list.find((m) => m.globalID === globalID);
      if (found) return { uid, message: found };
    }
    return null;
  }

  remove(uid, message) {
    const list = this.messages.get(uid);
    const at = list ? list.indexOf(message) : -1;
    if (at >= 0) list.splice(at, 1);
  }

  clear(uid) {
    this.messages.set(uid, []);
  }

  // Newest `count` messages, oldest first.
  recent(uid, count) {
    const list = this.messages.get(uid) ?? [];
    return list.slice(Math.max(0, list.length - count));
  }

  // A page of messages written before `from`, oldest first: the newest `count` of
  // them, or, when `tillUuid` names a held message, every one back to that message.
  olderThan(uid, from, tillUuid, count, maxCount = 1000) {
    const list = this.messages.get(uid) ?? [];
    const older = list.filter((m) => from <= 0 || m.creationTime < from);
    const till = tillUuid ? older.findIndex((m) => m.uuid === tillUuid) : -1;
    const start = till >= 0 ? Math.max(till, older.length - maxCount) : Math.max(0, older.length - count);
    return older.slice(start);
  }

  newest(uid) {
    const list = this.messages.get(uid) ?? [];
    return list[list.length - 1] ?? null;
  }
}
