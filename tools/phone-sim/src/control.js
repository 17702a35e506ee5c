// The line-based control channel: one JSON object (or a bare command word) per
// line in, one JSON reply per command out.
import { PAIRING_FAULTS } from './pairing_api.js';

export function parseCommandLine(line) {
  const text = line.trim();
  if (!text) return null;
  if (text.startsWith('{')) return JSON.parse(text);
  const [cmd, ...rest] = text.split(/\s+/);
  return { cmd, args: rest };
}

export function makeControl({ pairing, phone, broker, load, shutdown }) {
  const commands = {
    async accept({ pairing: id, args }) {
      const named = id ?? (args?.[0] ? Number(args[0]) : null);
      return { pairing: await pairing.accept(named) };
    },
    message(options) {
      return phone.receiveMessage(options);
    },
    remove({ conversation, globalID }) {
      phone.removeMessage(conversation, globalID);
      return {};
    },
    raw({ hex, seal = false }) {
      phone.publishRaw(Buffer.from(hex ?? '', 'hex'), { seal });
      return {};
    },
    async broker({ action, args }) {
      const what = action ?? args?.[0];
      const actions = {
        stop: () => broker.stop(),
        kill: () => broker.stop('SIGKILL'),
        start: () => broker.start(),
        restart: () => broker.restart(),
        freeze: () => broker.freeze(),
        thaw: () => broker.thaw(),
      };
      if (!actions[what]) throw new Error(`broker action must be one of ${Object.keys(actions)}`);
      await actions[what]();
      return { running: broker.running };
    },
    phone({ action, args }) {
      const what = action ?? args?.[0];
      if (what !== 'pause' && what !== 'resume') throw new Error('phone action must be pause or resume');
      phone.paused = what === 'pause';
      return { paused: phone.paused };
    },
    faults({ set, args }) {
      const names = set ?? args ?? [];
      pairing.setFaults(names);
      return { faults: [...pairing.faults], known: PAIRING_FAULTS };
    },
    mode(options) {
      for (const key of ['deviceCertificate', 'updateRequired', 'updateAvailable']) {
        if (key in options) pairing.mode[key] = Boolean(options[key]);
      }
      if ('acceptAfterMs' in options) pairing.acceptAfterMs = Number(options.acceptAfterMs) || 0;
      return { mode: pairing.mode, acceptAfterMs: pairing.acceptAfterMs };
    },
    load({ action, rate, chats, args }) {
      const what = action ?? args?.[0];
      const actions = {
        start: () => load.start({ rate: Number(rate ?? args?.[1] ?? 10), chats: Number(chats ?? args?.[2] ?? 50) }),
        pause: () => load.pause(),
        resume: () => load.resume(),
        report: () => {},
      };
      if (!actions[what]) throw new Error(`load action must be one of ${Object.keys(actions)}`);
      actions[what]();
      return what === 'report' ? load.report() : load.state();
    },
    receipts({ delayMs, args }) {
      phone.receiptDelayMs = Number(delayMs ?? args?.[0] ?? 0) || 0;
      return { delayMs: phone.receiptDelayMs };
    },
    state() {
      return {
        pairings: [...pairing.pairings.values()].map((p) => ({ id: p.id, accepted: p.accepted, polls: p.polls })),
        session: phone.session ? { userTopic: phone.session.userTopic, auxTopic: phone.session.auxTopic, sealed: Boolean(phone.session.key) } : null,
        broker: { running: broker.running, port: broker.port },
        conversations: Object.fromEntries([...phone.store.messages].map(([uid, list]) => [uid, list.length])),
      };
    },
    conversation({ uid, args }) {
      const id = uid ?? args?.[0];
      const list = phone.store.messages.get(id);
      if (!list) throw new Error(`no conversation ${id}`);
      const holder = phone.store.holder(phone.store.conversation(id));
      return {
        unreadCount: holder.unreadCount,
        isMute: holder.isMute,
        messages: list.map((m) => ({
          globalID: m.globalID, uuid: m.uuid, text: m.text, status: m.status, isReceived: m.isReceived, creationTime: m.creationTime,
        })),
      };
    },
    async quit() {
      setImmediate(() => shutdown(0));
      return {};
    },
  };

  return async function run(request) {
    const handler = commands[request.cmd];
    if (!handler) throw new Error(`unknown command ${request.cmd}; known: ${Object.keys(commands).join(' ')}`);
    return handler(request);
  };
}
