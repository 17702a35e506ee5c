import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';
import { Desktop, schema } from '../testkit/desktop.js';
import { Sim } from '../testkit/sim.js';

const NEW_MESSAGE = 1;

describe('steady load from the phone', () => {
  let sim;
  let desktop;
  before(async () => {
    sim = await Sim.start(['--empty']);
    desktop = new Desktop(sim);
    await desktop.pair();
    await desktop.connect();
  });
  after(async () => {
    await desktop.close();
    assert.equal(await sim.stop(), 0);
  });

  function receivedMessages() {
    return desktop.received
      .filter((p) => p.type === NEW_MESSAGE)
      .map((p) => schema.toPlain('NewMessage', schema.decode('NewMessage', p.command)));
  }

  test('sends at its rate in turn over its chats, stops on pause and reports every globalID', async () => {
    await sim.command({ cmd: 'load', action: 'start', rate: 40, chats: 4 });
    await sleep(1000);
    const paused = await sim.command({ cmd: 'load', action: 'pause' });
    assert.ok(paused.sent >= 30 && paused.sent <= 50, `40 a second for a second, sent ${paused.sent}`);
    await sleep(300);
    const report = await sim.command({ cmd: 'load', action: 'report' });
    assert.equal(report.sent, paused.sent, 'nothing goes out while paused');

    const uids = Object.keys(report.conversations);
    assert.deepEqual(uids, ['0002000001', '0002000002', '0002000003', '0002000004']);
    const counts = uids.map((uid) => report.conversations[uid].length);
    assert.ok(Math.max(...counts) - Math.min(...counts) <= 1, `spread evenly: ${counts}`);
    const received = receivedMessages();
    assert.equal(received.length, report.sent);
    for (const message of received) {
      assert.ok(report.conversations[message.conversationID].includes(message.richMessage.globalID));
    }

    const roster = await desktop.ask(3, 'ContactRequest', {}, 2, 'ContactsList');
    assert.deepEqual(roster.contacts.map((c) => c.name), ['Load 01', 'Load 02', 'Load 03', 'Load 04']);
  });

  test('resumes at the rate without making up for the pause, and refuses bad settings', async () => {
    const before = (await sim.command({ cmd: 'load', action: 'report' })).sent;
    await sim.command({ cmd: 'load', action: 'resume' });
    await sleep(500);
    const { sent } = await sim.command({ cmd: 'load', action: 'pause' });
    assert.ok(sent - before >= 12 && sent - before <= 28, `half a second at 40 a second, sent ${sent - before}`);
    await assert.rejects(sim.command({ cmd: 'load', action: 'start', rate: 0 }), /rate above 0/);
    await assert.rejects(sim.command({ cmd: 'load', action: 'faster' }), /start,pause,resume,report/);
  });
});
