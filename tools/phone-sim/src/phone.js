// The phone: an MQTT 3.1 client that owns the data and answers the desktop.
import crypto from 'node:crypto';
import mqtt from 'mqtt';
import { checkDesktopCommand } from './checks.js';
import { CHATTER } from './demo_data.js';
import { salsa20Xor } from './media.js';
import { PacketError, openFromDesktop, sealForDesktop, sealPlaintextForDesktop, sharedKey } from './packets.js';
import { COMMAND_OF_DESKTOP_TYPE, ToDesktop, toNumber } from './schema.js';
import { uidOfPin } from './store.js';

const INITIAL_MESSAGES = 20;
const PAGE_SIZE = 25;
const QUOTE_DEPTH = 3;

const Action = Object.freeze({
  Read: 0, GroupDetail: 1, DeleteMessage: 2, RetractMessage: 3, GroupMessageRecipient: 4, ClearHistory: 5, MuteConversation: 6,
});

// Leaves out fields at their default, as a phone that writes only what it knows would.
function compact(object) {
  return Object.fromEntries(
    Object.entries(object).filter(([, v]) => v !== undefined && v !== null && v !== '' && v !== 0 && v !== false
      && !(Array.isArray(v) && v.length === 0)),
  );
}

export class Phone {
  constructor({ schema, store, objects, emit, receiptDelayMs = 0, log = () => {} }) {
    this.schema = schema;
    this.store = store;
    this.objects = objects;
    this.emit = emit;
    this.log = log;
    this.receiptDelayMs = receiptDelayMs;
    this.session = null; // { key, userTopic, auxTopic }
    this.paused = false;
    this.timers = new Set();
    this.chatterIndex = 0;
    this.deleted = new Set(); // globalIDs the phone has deleted, for integrity answers
  }

  connect({ port, ca, certPem, keyPem }) {
    this.client = mqtt.connect({
      protocol: 'mqtts',
      host: '127.0.0.1',
      port,
      ca,
      cert: certPem,
      key: keyPem,
      rejectUnauthorized: true,
      protocolId: 'MQIsdp',
      protocolVersion: 3,
      clean: true,
      keepalive: 30,
      clientId: `vexora-phone-${crypto.randomBytes(4).toString('hex')}`,
      reconnectPeriod: 500,
      connectTimeout: 5000,
      resubscribe: false,
    });
    this.client.on('message', (topic, payload) => this.onPacket(topic, payload));
    // A clean session forgets the subscription: take it up again before telling anyone.
    this.client.on('connect', async () => {
      try {
        if (this.session) await this.client.subscribeAsync(this.session.userTopic, { qos: 1 });
        this.emit({ event: 'phone-connected', subscribed: Boolean(this.session) });
      } catch (error) {
        this.log(`phone could not subscribe: ${error.message}`);
      }
    });
    this.client.on('error', (error) => this.log(`phone link: ${error.message}`));
    return new Promise((resolve, reject) => {
      this.client.once('connect', resolve);
      setTimeout(() => reject(new Error('phone could not reach the broker')), 15000).unref();
    });
  }

  async close() {
    for (const timer of this.timers) clearTimeout(timer);
    this.timers.clear();
    if (this.client) await this.client.endAsync(true);
  }

  // A pairing was accepted: from now on this desktop is the one the phone talks to.
  async pair({ desktopBoxKey, phoneKeys, userTopic, auxTopic }) {
    const previous = this.session;
    this.session = {
      key: desktopBoxKey ? sharedKey(desktopBoxKey, phoneKeys.secretKey) : null,
      userTopic,
      auxTopic,
    };
    if (previous && previous.userTopic !== userTopic) await this.client.unsubscribeAsync(previous.userTopic);
    await this.client.subscribeAsync(userTopic, { qos: 1 });
  }

  later(ms, action) {
    const timer = setTimeout(() => {
      this.timers.delete(timer);
      try {
        action();
      } catch (error) {
        this.log(`phone: ${error.message}`);
      }
    }, ms);
    this.timers.add(timer);
  }

  // ---- receiving -------------------------------------------------------------

  onPacket(topic, payload) {
    if (!this.session || topic !== this.session.userTopic) return;
    let opened;
    try {
      opened = openFromDesktop(payload, this.session.key);
    } catch (error) {
      if (!(error instanceof PacketError)) throw error;
      this.violation(null, error.message);
      return;
    }
    const name = COMMAND_OF_DESKTOP_TYPE[opened.type];
    if (!name) {
      this.violation(opened.type, `unknown packet type ${opened.type}`);
      return;
    }
    let command;
    try {
      command = this.schema.decode(name, opened.command);
    } catch (error) {
      this.violation(opened.type, `${name} does not parse: ${error.message}`);
      return;
    }
    const plain = this.schema.toPlain(name, command);
    this.emit({ event: 'request', type: opened.type, command: name, fields: printable(plain), bytes: opened.command.toString('hex') });
    for (const problem of checkDesktopCommand(name, plain, opened.command)) this.violation(opened.type, problem);
    if (this.paused) return;
    try {
      this[`on${name}`](plain);
    } catch (error) {
      this.log(`phone: ${name}: ${error.stack}`);
    }
  }

  violation(type, problem) {
    this.log(`desktop sent a bad packet: ${problem}`);
    this.emit({ event: 'violation', type, problem });
  }

  onContactRequest() {
    this.send('ContactsList', ToDesktop.ContactsList, this.rosterCommand());
  }

  onInitialDataRequest(request) {
    const contacts = [...this.store.contacts.values()]
      .filter((c) => this.store.hasConversation(uidOfPin(c.pin)))
      .map((c) => this.contactCommand(c, INITIAL_MESSAGES));
    const groups = [...this.store.groups.values()].map((g) => this.groupCommand(g, INITIAL_MESSAGES));
    this.send('InitialDataRespose', ToDesktop.InitialDataRespose, { requestID: request.requestID, contacts, groups });
  }

  onMessageRequest(request) {
    const conversation = request.group
      ? this.store.conversation(request.group.groupID)
      : this.store.contactConversation(toNumber(request.contact?.vxPin));
    if (!conversation) {
      this.violation(ToDesktop.MessageList, 'messages asked for an unknown conversation');
      return;
    }
    const page = this.store.olderThan(conversation.uid, toNumber(request.from), request.till, PAGE_SIZE);
    const command = { richMessages: page.reverse().map((m) => this.rich(conversation, m)) };
    if (conversation.kind === 'group') {
      command.group = { groupID: conversation.group.groupID, name: conversation.group.name };
    } else {
      const c = conversation.contact;
      command.contact = compact({ vxPin: c.pin, name: c.name, profileUrl: c.profileUrl });
    }
    this.send('MessageList', ToDesktop.MessageList, command);
  }

  onIntegrityData(request) {
    const conversation = this.store.conversation(request.conversationID);
    if (!conversation) return;
    const uid = conversation.uid;
    const digests = request.messageDigests ?? [];
    const answer = { conversationID: uid };
    const held = this.store.messages.get(uid) ?? [];
    const known = digests.filter((d) => d.globalID !== uid);
    if (held.length === 0 && known.length > 0) {
      answer.isCleared = true;
      this.send('IntegrityData', ToDesktop.IntegrityData, answer);
      return;
    }
    const corrections = [];
    let oldestMatched = Infinity;
    const seen = new Set();
    for (const digest of known) {
      seen.add(digest.globalID);
      const message = this.store.findByGlobalId(uid, digest.globalID);
      if (!message) {
        // Gone from the phone (or never seen): let the desktop drop it, unless it
        // is a message the desktop is still trying to deliver.
        if (this.deleted.has(digest.globalID)) corrections.push({ globalID: digest.globalID, isDeleted: true });
        continue;
      }
      oldestMatched = Math.min(oldestMatched, message.creationTime);
      if ((digest.status ?? 0) !== message.status) corrections.push({ globalID: digest.globalID, status: message.status });
    }
    const from = Number.isFinite(oldestMatched) ? oldestMatched : (held[Math.max(0, held.length - INITIAL_MESSAGES)]?.creationTime ?? 0);
    const missing = held.filter((m) => m.creationTime >= from && !seen.has(m.globalID));
    if (corrections.length) answer.messageDigests = corrections;
    if (missing.length) answer.richMessages = missing.map((m) => this.rich(conversation, m));
    this.send('IntegrityData', ToDesktop.IntegrityData, answer);
  }

  onActionFromDesktop(request) {
    const conversation = this.store.conversation(request.conversationID);
    if (!conversation) {
      this.violation(8, `action on an unknown conversation ${request.conversationID}`);
      return;
    }
    const action = request.action ?? Action.Read;
    const holder = this.store.holder(conversation);
    const message = request.messageUuid ? this.store.findByUuid(conversation.uid, request.messageUuid) : null;
    switch (action) {
      case Action.Read:
        this.markRead(conversation);
        break;
      case Action.GroupDetail:
        if (conversation.kind === 'group') this.send('Group', ToDesktop.Group, this.groupDetailCommand(holder));
        break;
      case Action.DeleteMessage:
        if (message) this.deleteMessage(conversation, message);
        break;
      case Action.RetractMessage:
        if (message && !message.isReceived) this.retractMessage(conversation, message);
        break;
      case Action.GroupMessageRecipient:
        if (message) this.sendInfo(conversation, message);
        break;
      case Action.ClearHistory:
        this.store.clear(conversation.uid);
        holder.unreadCount = 0;
        this.send('IntegrityData', ToDesktop.IntegrityData, { conversationID: conversation.uid, isCleared: true });
        break;
      case Action.MuteConversation:
        holder.isMute = !holder.isMute;
        this.send('ContactsList', ToDesktop.ContactsList, this.rosterCommand());
        break;
      default:
        break;
    }
    this.emit({ event: 'action', action, conversation: conversation.uid, message: message?.globalID ?? null });
  }

  onNewMessage(request) {
    const rich = request.richMessage ?? {};
    const conversation = request.group
      ? this.store.conversation(request.group.groupID)
      : this.store.contactConversation(toNumber(request.contact?.vxPin));
    if (!conversation || !rich.globalID) {
      this.violation(4, 'message for an unknown conversation');
      return;
    }
    let message = this.store.findByGlobalId(conversation.uid, rich.globalID);
    if (!message) {
      const fileData = rich.isFile ? rich.fileData : undefined;
      message = this.store.addMessage(conversation.uid, {
        globalID: rich.globalID,
        text: rich.text ?? '',
        creationTime: toNumber(rich.creationTime) || Date.now(),
        isReceived: false,
        status: 10,
        isFile: Boolean(rich.isFile),
        fileData,
        quotedGlobalID: rich.quotedMessage?.globalID,
        recipients: conversation.kind === 'group' ? this.membersOf(conversation.group) : [],
      });
      if (fileData) this.checkUpload(fileData);
      this.scheduleReceipts(conversation, message);
    }
    this.send('NewMessage', ToDesktop.NewMessage, this.newMessageCommand(conversation, message));
    this.emit({ event: 'echo', conversation: conversation.uid, globalID: message.globalID });
  }

  // ---- phone-side changes ----------------------------------------------------

  markRead(conversation) {
    const holder = this.store.holder(conversation);
    holder.unreadCount = 0;
    const now = Date.now();
    for (const m of this.store.messages.get(conversation.uid) ?? []) {
      if (m.isReceived && !m.readTime) m.readTime = now;
    }
  }

  deleteMessage(conversation, message) {
    this.store.remove(conversation.uid, message);
    this.deleted.add(message.globalID);
    this.send('NewMessage', ToDesktop.NewMessage, this.newMessageCommand(conversation, { ...message, status: -2 }));
  }

  retractMessage(conversation, message) {
    message.text = 'This message was retracted';
    message.type = -14;
    message.isFile = false;
    message.fileData = undefined;
    this.send('NewMessage', ToDesktop.MessageInfo, this.newMessageCommand(conversation, message));
  }

  // The per-member times of an own group message go out only once the desktop has asked for
  // them, as a phone keeps them to itself until then.
  sendInfo(conversation, message) {
    message.recipientsAsked = true;
    this.send('NewMessage', ToDesktop.MessageInfo, this.newMessageCommand(conversation, message));
  }

  membersOf(group) {
    const owner = String(this.store.owner.pin);
    return group.participants.filter((p) => p.pin !== owner)
      .map((p) => ({ name: p.name, pin: p.pin, profileUrl: p.profileUrl ?? '', timeDelivered: 0, timeRead: 0 }));
  }

  scheduleReceipts(conversation, message) {
    if (!this.receiptDelayMs) return;
    this.later(this.receiptDelayMs, () => this.receipt(conversation, message, 'delivered'));
    this.later(this.receiptDelayMs * 2, () => this.receipt(conversation, message, 'read'));
  }

  // Delivery or read news for an own message, as a message info update.
  receipt(conversation, message, kind) {
    if (!this.store.findByGlobalId(conversation.uid, message.globalID)) return;
    const now = Date.now();
    if (kind === 'delivered') {
      message.status = Math.max(message.status === 10 ? 8 : message.status, 8);
      message.deliveredOrReceivedTime = now;
      message.recipients.forEach((r, k) => { r.timeDelivered ||= now - 1500 * k; });
    } else {
      message.status = 9;
      message.readTime = now;
      message.recipients.forEach((r, k) => { r.timeRead ||= now - 1500 * k; });
    }
    this.send('NewMessage', ToDesktop.MessageInfo, this.newMessageCommand(conversation, message));
  }

  // A contact (or group member) writes to the user.
  receiveMessage({ conversation: uid, text, sender, quote, type } = {}) {
    const conversation = uid ? this.store.conversation(uid) : this.nextChatter();
    if (!conversation) throw new Error(`unknown conversation ${uid}`);
    const holder = this.store.holder(conversation);
    let senderName = sender;
    if (!senderName) {
      senderName = conversation.kind === 'group'
        ? this.membersOf(holder)[this.chatterIndex % Math.max(1, this.membersOf(holder).length)]?.name ?? 'Someone'
        : holder.name;
    }
    const message = this.store.addMessage(conversation.uid, {
      text: text ?? CHATTER[this.chatterIndex % CHATTER.length],
      creationTime: Date.now(),
      isReceived: true,
      senderName,
      type: type ?? 0,
      quotedGlobalID: quote,
      deliveredOrReceivedTime: Date.now(),
    });
    this.chatterIndex += 1;
    holder.unreadCount += 1;
    this.send('NewMessage', ToDesktop.NewMessage, this.newMessageCommand(conversation, message));
    return { conversation: conversation.uid, globalID: message.globalID, uuid: message.uuid };
  }

  nextChatter() {
    const candidates = [
      ...[...this.store.contacts.values()].filter((c) => this.store.hasConversation(uidOfPin(c.pin))).map((c) => uidOfPin(c.pin)),
      ...[...this.store.groups.keys()],
    ];
    return this.store.conversation(candidates[this.chatterIndex % candidates.length]);
  }

  // The phone removes one of its messages by itself.
  removeMessage(uid, globalID) {
    const conversation = this.store.conversation(uid);
    const message = conversation && this.store.findByGlobalId(uid, globalID);
    if (!message) throw new Error(`no message ${globalID} in ${uid}`);
    this.deleteMessage(conversation, message);
  }

  // ---- building commands ------------------------------------------------------

  send(name, type, object) {
    if (!this.session) return;
    const command = this.schema.encode(name, object);
    this.publish(sealForDesktop(type, command, this.session.key));
    this.emit({ event: 'sent', type, command: name, bytes: command.length });
  }

  publish(payload) {
    if (!this.session) throw new Error('no desktop paired');
    this.client.publish(this.session.auxTopic, payload, { qos: 1 });
  }

  // Raw bytes, optionally sealed as a whole plaintext: for malformed-packet tests.
  publishRaw(bytes, { seal = false } = {}) {
    if (!this.session) throw new Error('no desktop paired');
    const payload = seal && this.session.key ? sealPlaintextForDesktop(bytes, this.session.key) : bytes;
    this.publish(payload);
  }

  rosterCommand() {
    const contacts = [...this.store.contacts.values()].map((c) => this.contactCommand(c, 1, true));
    const groups = [...this.store.groups.values()].map((g) => this.groupCommand(g, 1));
    return { contacts, groups };
  }

  contactCommand(contact, count, roster = false) {
    const uid = uidOfPin(contact.pin);
    const conversation = { kind: 'contact', uid, contact };
    const hasConversation = this.store.hasConversation(uid);
    return {
      ...compact({
        name: contact.name,
        profileUrl: contact.profileUrl,
        isMute: contact.isMute,
        unreadCount: contact.unreadCount,
        serverName: contact.serverName,
        orgName: contact.orgName,
        status: contact.status,
      }),
      vxPin: contact.pin,
      hasConversation: roster ? hasConversation : true,
      richMessages: hasConversation ? this.store.recent(uid, count).reverse().map((m) => this.rich(conversation, m)) : [],
    };
  }

  groupCommand(group, count) {
    const conversation = { kind: 'group', uid: group.groupID, group };
    return {
      ...compact({
        id: group.id, name: group.name, description: group.description, isMute: group.isMute, unreadCount: group.unreadCount,
      }),
      groupID: group.groupID,
      richMessages: this.store.recent(group.groupID, count).reverse().map((m) => this.rich(conversation, m)),
    };
  }

  groupDetailCommand(group) {
    return {
      ...this.groupCommand(group, 0),
      groupParticipant: group.participants.map((p, i) => compact({
        id: i + 1, name: p.name, vxPin: p.pin, inRoster: p.inRoster, profileUrl: p.profileUrl, isAdmin: p.isAdmin,
      })),
    };
  }

  newMessageCommand(conversation, message) {
    const holder = this.store.holder(conversation);
    const command = {
      richMessage: this.rich(conversation, message),
      conversationID: conversation.uid,
      isGroupMessage: conversation.kind === 'group',
      unreadCount: holder.unreadCount,
    };
    if (conversation.kind === 'group') command.group = { groupID: holder.groupID, name: holder.name };
    else command.contact = compact({ vxPin: holder.pin, name: holder.name, profileUrl: holder.profileUrl });
    return command;
  }

  rich(conversation, m, depth = 0) {
    const r = compact({
      text: m.text,
      globalID: m.globalID,
      status: m.status,
      isGroupMessage: conversation.kind === 'group',
      isFile: m.isFile,
      isReceived: m.isReceived,
      creationTime: m.creationTime,
      senderName: m.senderName,
      type: m.type,
      uuid: m.uuid,
      deliveredOrReceivedTime: m.deliveredOrReceivedTime,
      readTime: m.readTime,
      isStatus: m.isStatus,
    });
    if (m.isFile && m.fileData) r.fileData = m.fileData;
    if (m.recipientsAsked && m.recipients?.length) {
      r.groupRecipient = m.recipients.map((p) => compact({
        name: p.name, vxPin: p.pin, timeRead: p.timeRead, timeDelivered: p.timeDelivered, profileUrl: p.profileUrl,
      }));
    }
    if (m.quotedGlobalID && depth < QUOTE_DEPTH) {
      const quoted = this.store.findByGlobalId(conversation.uid, m.quotedGlobalID);
      if (quoted) r.quotedMessage = this.rich(conversation, quoted, depth + 1);
    }
    return r;
  }

  // The phone opens what the desktop uploaded, as a receiving phone would.
  checkUpload(fileData) {
    const sealed = this.objects.read(fileData.mediaUrl);
    const report = { event: 'file-checked', mediaUrl: fileData.mediaUrl, fileName: fileData.fileName };
    if (!sealed) {
      this.emit({ ...report, ok: false, problem: 'object not on the object server' });
      return;
    }
    const plain = salsa20Xor(sealed, fileData.fileEncryptionKey, fileData.fileNonce);
    const checksum = crypto.createHash('sha256').update(plain).digest();
    const problems = [];
    if (!checksum.equals(Buffer.from(fileData.fileChecksum))) problems.push('checksum does not match the unsealed bytes');
    if (toNumber(fileData.fileTotalSize) !== plain.length) problems.push(`fileTotalSize ${toNumber(fileData.fileTotalSize)} is not ${plain.length}`);
    for (const problem of problems) this.violation(4, problem);
    this.emit({ ...report, ok: problems.length === 0, size: plain.length });
  }
}

function printable(value) {
  if (Buffer.isBuffer(value) || value instanceof Uint8Array) return Buffer.from(value).toString('hex');
  if (Array.isArray(value)) return value.map(printable);
  if (value && typeof value === 'object') return Object.fromEntries(Object.entries(value).map(([k, v]) => [k, printable(v)]));
  return value;
}

