// A steady stream of phone messages spread over many chats, for long runs of the desktop. It
// remembers every globalID it sent per chat, so a run can check the desktop held each one once.
import { uidOfPin } from './store.js';

const FIRST_LOAD_PIN = 2000001;
const TICK_MS = 50;

export class Load {
  constructor({ phone, store }) {
    this.phone = phone;
    this.store = store;
    this.chats = [];
    this.sent = new Map(); // uid -> globalIDs, in sending order
    this.total = 0;
    this.rate = 0;
    this.running = false;
    this.timer = null;
  }

  // Contacts "Load 01" … with a chat each; existing ones are kept, so a restart adds none.
  ensureChats(count) {
    for (let i = this.chats.length; i < count; i += 1) {
      const pin = FIRST_LOAD_PIN + i;
      if (!this.store.contacts.has(pin)) this.store.addContact({ pin, name: `Load ${String(i + 1).padStart(2, '0')}` });
      this.chats.push(uidOfPin(pin));
      if (!this.sent.has(uidOfPin(pin))) this.sent.set(uidOfPin(pin), []);
    }
  }

  start({ rate = 10, chats = 50 } = {}) {
    if (!(rate > 0) || !Number.isInteger(chats) || chats < 1) throw new Error('load needs a rate above 0 and at least one chat');
    this.pause();
    this.ensureChats(chats);
    this.active = this.chats.slice(0, chats);
    this.rate = rate;
    this.resume();
  }

  // Sends as many messages as the rate owes since the last resume, so timer drift does not
  // lower the rate.
  resume() {
    if (!this.active) throw new Error('load was never started');
    if (this.running) return;
    this.running = true;
    this.origin = Date.now();
    this.owed = 0;
    this.timer = setInterval(() => this.tick(), TICK_MS);
  }

  pause() {
    this.running = false;
    clearInterval(this.timer);
    this.timer = null;
  }

  tick() {
    if (!this.phone.session) {
      // Nothing is owed for the time without a desktop: no burst once one pairs.
      this.origin = Date.now();
      this.owed = 0;
      return;
    }
    const due = Math.floor(((Date.now() - this.origin) * this.rate) / 1000);
    for (; this.owed < due && this.running; this.owed += 1) {
      const uid = this.active[this.total % this.active.length];
      const { globalID } = this.phone.receiveMessage({ conversation: uid, text: `load ${this.total + 1}` });
      this.sent.get(uid).push(globalID);
      this.total += 1;
    }
  }

  state() {
    return { running: this.running, rate: this.rate, chats: this.active?.length ?? 0, sent: this.total };
  }

  report() {
    return { ...this.state(), conversations: Object.fromEntries([...this.sent].filter(([, ids]) => ids.length)) };
  }
}
