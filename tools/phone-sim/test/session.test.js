import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { Desktop, schema } from '../testkit/desktop.js';
import { Sim } from '../testkit/sim.js';

const ALICE = '0001001001';
const DESIGN = 'grp-design-team';

function globalId() {
  return crypto.randomUUID().replaceAll('-', '');
}

describe('sealed session with the phone', () => {
  let sim;
  let desktop;
  before(async () => {
    sim = await Sim.start();
    desktop = new Desktop(sim);
    await desktop.pair();
    await desktop.connect();
  });
  after(async () => {
    await desktop.close();
    assert.equal(await sim.stop(), 0);
  });

  test('answers the initial-data request with its requestID and the conversations', async () => {
    const requestID = globalId();
    const answer = await desktop.ask(6, 'InitialDataRequest', { requestID }, 4, 'InitialDataRespose');
    assert.equal(answer.requestID, requestID);
    const alice = answer.contacts.find((c) => c.vxPin === 1001001);
    assert.equal(alice.unreadCount, 2);
    assert.ok(alice.richMessages.length > 2);
    const quoting = alice.richMessages.find((m) => m.quotedMessage);
    assert.ok(quoting.quotedMessage.globalID && quoting.quotedMessage.text);
    assert.ok(!answer.contacts.some((c) => c.vxPin === 1001004), 'a contact without a chat is not in the initial data');
    assert.deepEqual(answer.groups.map((g) => g.groupID), [DESIGN, 'grp-weekend-plans', 'grp-new-project']);
    assert.equal(answer.groups[1].isMute, true);
  });

  test('answers the roster request with every contact and group', async () => {
    const mark = sim.mark();
    const roster = await desktop.ask(3, 'ContactRequest', { from: 0 }, 2, 'ContactsList');
    const dana = roster.contacts.find((c) => c.vxPin === 1001004);
    assert.equal(dana.hasConversation, false);
    assert.equal(roster.contacts.find((c) => c.vxPin === 1001001).hasConversation, true);
    assert.equal(roster.groups.length, 3);
    const request = await sim.waitFor((e) => e.event === 'request' && e.type === 3, 5000, { since: mark });
    assert.equal(request.bytes, '1000');
    assert.ok(!sim.events.slice(mark).some((e) => e.event === 'violation'));
  });

  test('pages older messages by time, and back to a named message with till', async () => {
    const now = Date.now();
    const first = await desktop.ask(5, 'MessageRequest', { from: now, contact: { vxPin: 1001001 } }, 3, 'MessageList');
    assert.equal(first.contact.vxPin, 1001001);
    assert.equal(first.contact.name, 'Alice Moreau');
    assert.equal(first.richMessages.length, 25);
    const oldest = Math.min(...first.richMessages.map((m) => m.creationTime));
    const state = await sim.command({ cmd: 'conversation', uid: ALICE });
    const target = state.messages[10];
    const page = await desktop.ask(5, 'MessageRequest', { from: oldest, till: target.uuid, contact: { vxPin: 1001001 } }, 3, 'MessageList');
    assert.ok(page.richMessages.some((m) => m.uuid === target.uuid));
    assert.ok(page.richMessages.every((m) => m.creationTime < oldest && m.creationTime >= target.creationTime));
  });

  test('echoes a sent message with its globalID, once per globalID however often it is sent', async () => {
    const id = globalId();
    const message = {
      richMessage: { text: 'hello from the desktop', globalID: id, creationTime: Date.now(), isGroupMessage: true },
      group: { groupID: DESIGN },
      isGroupMessage: true,
    };
    const echo = await desktop.ask(4, 'NewMessage', message, 1, 'NewMessage', (m) => m.richMessage?.globalID === id);
    assert.equal(echo.conversationID, DESIGN);
    assert.equal(echo.richMessage.text, 'hello from the desktop');
    assert.ok(echo.richMessage.uuid);
    assert.ok(!echo.richMessage.isReceived);
    assert.equal(echo.richMessage.groupRecipient?.length ?? 0, 0); // the members' times only on request
    const again = await desktop.ask(4, 'NewMessage', message, 1, 'NewMessage', (m) => m.richMessage?.globalID === id);
    assert.equal(again.richMessage.uuid, echo.richMessage.uuid);
    const state = await sim.command({ cmd: 'conversation', uid: DESIGN });
    assert.equal(state.messages.filter((m) => m.globalID === id).length, 1);

    const info = await desktop.ask(8, 'ActionFromDesktop', { conversationID: DESIGN, action: 4, messageUuid: echo.richMessage.uuid },
      7, 'NewMessage', (m) => m.richMessage?.globalID === id);
    assert.deepEqual(info.richMessage.groupRecipient.map((r) => r.name), ['Alice Moreau', 'Bruno Keller', 'Farid Haddad']);
  });

  test('reports what is wrong with a malformed request, and still answers it', async () => {
    const mark = sim.mark();
    const message = {
      richMessage: { text: 'x', globalID: 'NOT-A-UUID', creationTime: Date.now(), isGroupMessage: false },
      contact: { vxPin: 1001001, name: 'should not be here' },
      isGroupMessage: false,
    };
    await desktop.ask(4, 'NewMessage', message, 1, 'NewMessage', (m) => m.richMessage?.globalID === 'NOT-A-UUID');
    await sim.waitFor((e) => e.event === 'violation' && /globalID/.test(e.problem), 5000, { since: mark });
    await sim.waitFor((e) => e.event === 'violation' && /contact carries name/.test(e.problem), 5000, { since: mark });
  });

  test('sends group details, corrects statuses in an integrity answer, and clears a history', async () => {
    const details = await desktop.ask(8, 'ActionFromDesktop', { conversationID: DESIGN, action: 1 }, 6, 'Group');
    assert.equal(details.groupID, DESIGN);
    const farid = details.groupParticipant.find((p) => p.name === 'Farid Haddad');
    assert.equal(farid.vxPin, '1002001');
    assert.ok(!farid.inRoster);
    assert.ok(details.groupParticipant.find((p) => p.name === 'Alice Moreau').isAdmin);

    const held = (await sim.command({ cmd: 'conversation', uid: ALICE })).messages;
    const newest = held.slice(-3);
    const digests = newest.map((m) => ({ globalID: m.globalID, status: m.status + 1 })).slice(0, 2);
    const integrity = await desktop.ask(7, 'IntegrityData', { conversationID: ALICE, messageDigests: digests }, 5, 'IntegrityData');
    assert.equal(integrity.conversationID, ALICE);
    assert.deepEqual(integrity.messageDigests.map((d) => d.globalID), digests.map((d) => d.globalID));
    assert.deepEqual(integrity.richMessages.map((m) => m.globalID), [newest[2].globalID]);

    const cleared = await desktop.ask(8, 'ActionFromDesktop', { conversationID: '0000000042', action: 5 }, 5, 'IntegrityData');
    assert.equal(cleared.isCleared, true);
    assert.equal((await sim.command({ cmd: 'conversation', uid: '0000000042' })).messages.length, 0);
  });

  test('deletes and retracts on request, and marks a chat read', async () => {
    const [first, second] = (await sim.command({ cmd: 'conversation', uid: '0001001002' })).messages.slice(-2);
    const removed = await desktop.ask(8, 'ActionFromDesktop', { conversationID: '0001001002', action: 2, messageUuid: first.uuid },
      1, 'NewMessage', (m) => m.richMessage?.globalID === first.globalID);
    assert.equal(removed.richMessage.status, -2);
    const retracted = await desktop.ask(8, 'ActionFromDesktop', { conversationID: '0001001002', action: 3, messageUuid: second.uuid },
      7, 'NewMessage', (m) => m.richMessage?.globalID === second.globalID);
    assert.equal(retracted.richMessage.type, -14);

    const mark = sim.mark();
    desktop.send(8, 'ActionFromDesktop', { conversationID: ALICE });
    await sim.waitFor((e) => e.event === 'action' && e.action === 0 && e.conversation === ALICE, 5000, { since: mark });
    assert.equal((await sim.command({ cmd: 'conversation', uid: ALICE })).unreadCount, 0);
  });

  test('mute toggles and comes back in a roster', async () => {
    const roster = await desktop.ask(8, 'ActionFromDesktop', { conversationID: ALICE, action: 6 }, 2, 'ContactsList');
    assert.equal(roster.contacts.find((c) => c.vxPin === 1001001).isMute, true);
  });

  test('a phone message on command arrives sealed with the new unread count', async () => {
    const arriving = desktop.next(1, 'NewMessage', (m) => m.richMessage?.text === 'ping');
    const sent = await sim.command({ cmd: 'message', conversation: 'grp-weekend-plans', text: 'ping' });
    const message = await arriving;
    assert.equal(message.richMessage.globalID, sent.globalID);
    assert.equal(message.isGroupMessage, true);
    assert.equal(message.group.name, 'Weekend Plans');
    assert.equal(message.unreadCount, 6);
    assert.ok(message.richMessage.isReceived);
    assert.match(message.richMessage.senderName, /\w/);
  });

  test('the desktop keeps talking to the phone after the broker restarts', async () => {
    const reconnected = new Promise((resolve) => desktop.client.once('connect', resolve));
    const phoneBack = sim.waitFor((e) => e.event === 'phone-connected', 15_000, { since: sim.mark() });
    await sim.command({ cmd: 'broker', action: 'restart' });
    await Promise.all([reconnected, phoneBack]);
    await desktop.client.subscribeAsync(desktop.auxTopic, { qos: 2 });
    const requestID = globalId();
    const answer = await desktop.ask(6, 'InitialDataRequest', { requestID }, 4, 'InitialDataRespose');
    assert.equal(answer.requestID, requestID);
  });

  test('publishes raw bytes, in the clear or sealed, for malformed-packet tests', async () => {
    const clear = new Promise((resolve) => desktop.client.once('message', (topic, payload) => resolve(payload)));
    await sim.command({ cmd: 'raw', hex: '0601' });
    assert.equal((await clear).toString('hex'), '0601');

    const sealed = new Promise((resolve) => desktop.client.once('message', (topic, payload) => resolve(payload)));
    await sim.command({ cmd: 'raw', hex: 'ffff09', seal: true });
    const payload = await sealed;
    assert.equal(payload.length, 24 + 16 + 3);
    assert.equal(desktop.received.at(-1).type, 9);
  });
});

describe('unsealed session', () => {
  let sim;
  after(async () => {
    assert.equal(await sim.stop(), 0);
  });

  test('travels in the clear with the 06 01 header both ways', async () => {
    sim = await Sim.start(['--no-device-cert', '--empty']);
    const desktop = new Desktop(sim);
    await desktop.pair();
    assert.equal(desktop.key, null);
    await desktop.connect();
    try {
      const answer = desktop.next(4, 'InitialDataRespose');
      desktop.send(6, 'InitialDataRequest', { requestID: globalId() });
      const response = await answer;
      assert.equal(response.contacts, undefined);
      const raw = desktop.received.find((p) => p.type === 4).raw;
      assert.equal(raw.subarray(0, 3).toString('hex'), '060104');
      assert.deepEqual(schema.toPlain('InitialDataRespose', schema.decode('InitialDataRespose', raw.subarray(3))).requestID, response.requestID);
    } finally {
      await desktop.close();
    }
  });
});
