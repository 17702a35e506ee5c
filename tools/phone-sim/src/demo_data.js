// The phone's demo world: contacts with and without chats, groups with members in
// and out of the roster, unread counts, a muted chat, status lines and attachments.
import { PhoneStore, uidOfPin } from './store.js';
import { sealAttachment, simplePdf, sunsetPicture, testClip, toneWav } from './media.js';

const MINUTE = 60_000;

const LINES = [
  'Morning! Did you see the draft?',
  'Yes, looks good to me 👍',
  'Can we move the call to 3pm?',
  'Sure, works for me.',
  'I pushed the new mock-ups to the shared folder.',
  'Great, I will have a look tonight.',
  'Lunch tomorrow? 🍜',
  'Only if it is ramen.',
  'The client liked the blue version better.',
  'Noted, switching the palette.',
  'See https://example.com/brand for the details.',
  'Running ten minutes late, sorry!',
];

export function buildDemoStore({ putObject, now = Date.now() }) {
  const store = new PhoneStore({ owner: { pin: 1000000, name: 'Me' } });

  const alice = store.addContact({
    pin: 1001001, name: 'Alice Moreau', serverName: 'Vexora EU', orgName: 'Moreau Design', unreadCount: 2,
  });
  const bruno = store.addContact({
    pin: 1001002, name: 'Bruno Keller', serverName: 'Vexora EU', orgName: 'Keller & Co', isMute: true,
  });
  const chen = store.addContact({ pin: 1001003, name: 'Chen Wei', serverName: 'Vexora Asia', unreadCount: 1 });
  store.addContact({ pin: 1001004, name: 'Dana Okafor', serverName: 'Vexora EU', orgName: 'Okafor Labs' });
  store.addContact({ pin: 1001005, name: 'Émile Durand', serverName: 'Vexora EU' });
  const desk = store.addContact({ pin: 42, name: 'Front Desk', orgName: 'Vexora', unreadCount: 0 });

  const design = store.addGroup({
    groupID: 'grp-design-team',
    id: 501,
    name: 'Design Team',
    description: 'Everything about the new brand',
    unreadCount: 3,
    participants: [
      { pin: '1001001', name: 'Alice Moreau', inRoster: true, isAdmin: true },
      { pin: '1001002', name: 'Bruno Keller', inRoster: true },
      { pin: '1002001', name: 'Farid Haddad', inRoster: false },
      { pin: '1000000', name: 'Me', inRoster: false },
    ],
  });
  const weekend = store.addGroup({
    groupID: 'grp-weekend-plans',
    id: 502,
    name: 'Weekend Plans',
    isMute: true,
    unreadCount: 5,
    participants: [
      { pin: '1001003', name: 'Chen Wei', inRoster: true },
      { pin: '1002002', name: 'Gita Rao', inRoster: false, isAdmin: true },
      { pin: '1002003', name: 'Hugo Lind', inRoster: false },
      { pin: '1000000', name: 'Me', inRoster: false },
    ],
  });
  store.addGroup({
    groupID: 'grp-new-project',
    id: 503,
    name: 'New Project',
    participants: [
      { pin: '1001004', name: 'Dana Okafor', inRoster: true, isAdmin: true },
      { pin: '1000000', name: 'Me', inRoster: false },
    ],
  });

  // A long chat, so older pages can be fetched.
  const aliceUid = uidOfPin(alice.pin);
  for (let i = 0; i < 120; i += 1) {
    const mine = i % 3 === 1;
    const at = now - (120 - i) * 37 * MINUTE;
    store.addMessage(aliceUid, {
      text: `${LINES[i % LINES.length]} (#${i + 1})`,
      creationTime: at,
      isReceived: !mine,
      senderName: mine ? '' : alice.name,
      status: mine ? 9 : 0,
      deliveredOrReceivedTime: at + 2000,
      readTime: mine ? at + 60_000 : 0,
    });
  }
  const quoted = store.recent(aliceUid, 3)[0];
  store.addMessage(aliceUid, {
    text: 'Replying to this one',
    creationTime: now - 2 * MINUTE,
    isReceived: true,
    senderName: alice.name,
    quotedGlobalID: quoted.globalID,
  });

  const brunoUid = uidOfPin(bruno.pin);
  const notes = Buffer.from('Meeting notes\n- brand colours approved\n- launch on Friday\n', 'utf8');
  addFile(store, brunoUid, putObject, {
    plain: notes, fileName: 'meeting-notes.txt', fileType: 4,
    creationTime: now - 290 * MINUTE, isReceived: false, status: 9,
  });
  store.addMessage(brunoUid, { text: 'Thanks for the notes', creationTime: now - 280 * MINUTE, isReceived: true, senderName: bruno.name });
  store.addMessage(brunoUid, {
    text: 'This message was retracted', type: -14, creationTime: now - 270 * MINUTE, isReceived: true, senderName: bruno.name,
  });
  store.addMessage(brunoUid, { text: 'See you Friday', creationTime: now - 260 * MINUTE, status: 8, deliveredOrReceivedTime: now - 259 * MINUTE });
  // Every kind of tile: a video with its preview, a PDF, a long-named document, an audio file.
  addFile(store, brunoUid, putObject, {
    plain: testClip(), fileName: 'harbour-walk.mp4', fileType: 1, thumbnail: sunsetPicture(300, 200),
    creationTime: now - 258 * MINUTE, isReceived: true, senderName: bruno.name,
  });
  addFile(store, brunoUid, putObject, {
    plain: simplePdf('Brand guidelines, second draft'), fileName: 'brand-guidelines.pdf', fileType: 3,
    caption: 'The guidelines, as promised', creationTime: now - 256 * MINUTE, isReceived: true, senderName: bruno.name,
  });
  addFile(store, brunoUid, putObject, {
    plain: toneWav(), fileName: 'voice-memo.wav', fileType: 10,
    creationTime: now - 254 * MINUTE, isReceived: true, senderName: bruno.name,
  });
  // A photo near the end, which downloads by itself when the chat opens.
  const photo = sunsetPicture(160, 106);
  addFile(store, brunoUid, putObject, {
    plain: photo, fileName: 'sunset.png', fileType: 0, caption: 'From the balcony',
    thumbnail: sunsetPicture(30, 20), creationTime: now - 253 * MINUTE, isReceived: true, senderName: bruno.name,
  });
  addFile(store, brunoUid, putObject, {
    plain: Buffer.from('Budget review\n', 'utf8'),
    fileName: 'Quarterly budget review for the northern region - final version (approved).docx', fileType: 4,
    creationTime: now - 252 * MINUTE, status: 9, // the newest, and sent: tests retract it
  });

  // One message only: the desktop keeps such a chat out of its list.
  store.addMessage(uidOfPin(chen.pin), { text: 'Hi, is this still your number?', creationTime: now - 30 * MINUTE, isReceived: true, senderName: chen.name });

  const deskUid = uidOfPin(desk.pin);
  store.addMessage(deskUid, { text: 'Your badge is ready for pick-up.', creationTime: now - 3000 * MINUTE, isReceived: true, senderName: desk.name });
  store.addMessage(deskUid, { text: 'Thanks, coming by at noon.', creationTime: now - 2990 * MINUTE, status: 9, readTime: now - 2980 * MINUTE });

  const members = design.participants.filter((p) => p.pin !== '1000000');
  store.addMessage(design.groupID, {
    text: 'Alice Moreau added Farid Haddad', isStatus: true, type: -3, creationTime: now - 200 * MINUTE,
  });
  for (let i = 0; i < 14; i += 1) {
    const mine = i % 4 === 2;
    const sender = members[i % members.length];
    const at = now - (180 - i * 12) * MINUTE;
    store.addMessage(design.groupID, {
      text: LINES[(i + 5) % LINES.length],
      creationTime: at,
      isReceived: !mine,
      senderName: mine ? '' : sender.name,
      status: mine ? 8 : 0,
      recipients: mine ? members.map((m, k) => ({
        name: m.name, pin: m.pin, timeDelivered: at + 1000 * (k + 1), timeRead: k === 0 ? at + 90_000 : 0,
      })) : [],
    });
  }
  store.addMessage(design.groupID, { text: 'Group name changed to "Design Team"', isStatus: true, type: -6, creationTime: now - 10 * MINUTE });

  const weekendMembers = weekend.participants.filter((p) => p.pin !== '1000000');
  for (let i = 0; i < 8; i += 1) {
    const sender = weekendMembers[i % weekendMembers.length];
    store.addMessage(weekend.groupID, {
      text: ['Hiking on Saturday?', 'Weather looks fine', 'I can drive', 'Count me in', 'Bring snacks 🥨', 'Start at 8?', '8 is early…', '9 then'][i],
      creationTime: now - (90 - i * 9) * MINUTE,
      isReceived: true,
      senderName: sender.name,
    });
  }
  return store;
}

function addFile(store, uid, putObject, { plain, fileName, fileType, caption, thumbnail, ...message }) {
  const sealed = sealAttachment(plain);
  const mediaUrl = putObject(sealed.sealed);
  const fileData = {
    mediaUrl,
    fileName,
    fileType,
    fileTotalSize: plain.length,
    fileChecksum: sealed.checksum,
    fileEncryptionKey: sealed.key,
    fileNonce: sealed.nonce,
  };
  if (caption) fileData.caption = caption;
  if (thumbnail) fileData.thumbnail = thumbnail;
  return store.addMessage(uid, {
    text: 'Not yet supported by the version of Android app you are using', isFile: true, fileData, ...message,
  });
}

// Texts the phone's contacts "write" when the demo or a test asks for a message.
export const CHATTER = [
  'Are you at your desk?',
  'Sent you the file 📎',
  'Quick question about tomorrow',
  'Thanks!',
  'Call me when you can',
];
