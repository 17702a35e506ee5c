// What the phone insists on in every command the desktop sends. Each check returns
// a list of problems; an empty list means the command is well-formed.
import { has, toNumber } from './schema.js';

const HEX32 = /^[0-9a-f]{32}$/;

function onlyFields(message, allowed, what, problems) {
  for (const key of Object.keys(message)) {
    const value = message[key];
    if (Array.isArray(value) && value.length === 0) continue;
    if (value == null || allowed.includes(key)) continue;
    problems.push(`${what} carries ${key}, which it should not`);
  }
}

function checkConversationId(id, what, problems) {
  if (!id) problems.push(`${what} without a conversation id`);
  else if (/^\d+$/.test(id) && id.length < 10) problems.push(`${what} has a contact id not padded to 10 digits: ${id}`);
}

function checkTarget(command, what, problems, { groupField = 'group', contactField = 'contact' } = {}) {
  const hasGroup = has(command, groupField);
  const hasContact = has(command, contactField);
  if (hasGroup === hasContact) problems.push(`${what} must name exactly one of ${contactField} and ${groupField}`);
  if (hasGroup) {
    if (!command[groupField].groupID) problems.push(`${what} names a group without groupID`);
    onlyFields(command[groupField], ['groupID'], `${what}.${groupField}`, problems);
  }
  if (hasContact) {
    if (!has(command[contactField], 'vxPin')) problems.push(`${what} names a contact without vxPin`);
    onlyFields(command[contactField], ['vxPin'], `${what}.${contactField}`, problems);
  }
}

function checkFileData(fileData, problems) {
  const sizes = { fileEncryptionKey: 32, fileNonce: 8, fileChecksum: 32 };
  for (const [field, size] of Object.entries(sizes)) {
    if (!has(fileData, field)) problems.push(`file message without ${field}`);
    else if (fileData[field].length !== size) problems.push(`${field} has ${fileData[field].length} bytes, not ${size}`);
  }
  for (const field of ['mediaUrl', 'fileName']) {
    if (!fileData[field]) problems.push(`file message without ${field}`);
  }
  if (!has(fileData, 'fileTotalSize')) problems.push('file message without fileTotalSize');
  if (!has(fileData, 'fileType')) problems.push('file message without fileType');
  onlyFields(
    fileData,
    ['thumbnail', 'mediaUrl', 'fileChecksum', 'fileName', 'fileEncryptionKey', 'fileTotalSize', 'fileType', 'fileNonce', 'caption'],
    'fileData',
    problems,
  );
  if (has(fileData, 'caption') && fileData.caption.trim() !== fileData.caption) problems.push('caption is not trimmed');
  if (has(fileData, 'caption') && fileData.caption === '') problems.push('empty caption is sent instead of none');
}

const CHECKS = {
  ContactRequest(command, raw, problems) {
    if (raw.toString('hex') !== '1000') problems.push(`ContactRequest is ${raw.toString('hex') || 'empty'}, not 1000`);
  },
  InitialDataRequest(command, raw, problems) {
    if (!HEX32.test(command.requestID ?? '')) problems.push(`requestID ${JSON.stringify(command.requestID)} is not 32 lower-case hex digits`);
    onlyFields(command, ['requestID'], 'InitialDataRequest', problems);
  },
  MessageRequest(command, raw, problems) {
    if (!has(command, 'from')) problems.push('MessageRequest without from');
    if (has(command, 'till') && command.till === '') problems.push('MessageRequest with an empty till');
    checkTarget(command, 'MessageRequest', problems);
    onlyFields(command, ['from', 'till', 'contact', 'group'], 'MessageRequest', problems);
  },
  IntegrityData(command, raw, problems) {
    checkConversationId(command.conversationID, 'IntegrityData', problems);
    onlyFields(command, ['conversationID', 'messageDigests'], 'IntegrityData', problems);
    for (const digest of command.messageDigests ?? []) {
      if (!digest.globalID) problems.push('digest without globalID');
      if (!has(digest, 'status')) problems.push(`digest ${digest.globalID} without status`);
      onlyFields(digest, ['globalID', 'status'], 'MessageDigest', problems);
    }
  },
  ActionFromDesktop(command, raw, problems) {
    checkConversationId(command.conversationID, 'ActionFromDesktop', problems);
    onlyFields(command, ['conversationID', 'action', 'messageUuid'], 'ActionFromDesktop', problems);
    const action = has(command, 'action') ? command.action : 0;
    if (has(command, 'action') && (action < 1 || action > 6)) problems.push(`unknown action ${action}`);
    const needsMessage = [2, 3, 4].includes(action);
    if (needsMessage && !has(command, 'messageUuid')) problems.push(`action ${action} without messageUuid`);
    if (!needsMessage && has(command, 'messageUuid')) problems.push(`action ${action} carries a messageUuid`);
  },
  NewMessage(command, raw, problems) {
    onlyFields(command, ['richMessage', 'group', 'contact', 'isGroupMessage'], 'NewMessage', problems);
    checkTarget(command, 'NewMessage', problems);
    if (!has(command, 'isGroupMessage')) problems.push('NewMessage without isGroupMessage');
    const isGroup = Boolean(command.isGroupMessage);
    if ((has(command, 'group') && !isGroup) || (has(command, 'contact') && isGroup)) {
      problems.push('isGroupMessage does not match the named conversation');
    }
    const rich = command.richMessage;
    if (!rich) {
      problems.push('NewMessage without richMessage');
      return;
    }
    if (!HEX32.test(rich.globalID ?? '')) problems.push(`globalID ${JSON.stringify(rich.globalID)} is not 32 lower-case hex digits`);
    if (!(toNumber(rich.creationTime) > 0)) problems.push('message without creationTime');
    if (!has(rich, 'text')) problems.push('message without text');
    if (Boolean(rich.isGroupMessage) !== isGroup) problems.push('richMessage.isGroupMessage differs from NewMessage.isGroupMessage');
    onlyFields(rich, ['text', 'globalID', 'quotedMessage', 'isGroupMessage', 'isFile', 'creationTime', 'fileData'], 'richMessage', problems);
    if (has(rich, 'quotedMessage')) {
      if (!rich.quotedMessage.globalID) problems.push('quote without globalID');
      onlyFields(rich.quotedMessage, ['globalID', 'uuid'], 'quotedMessage', problems);
    }
    if (rich.isFile) {
      if (!has(rich, 'fileData')) problems.push('file message without fileData');
      else checkFileData(rich.fileData, problems);
    } else if (has(rich, 'fileData')) {
      problems.push('fileData on a message that is not a file');
    }
  },
};

export function checkDesktopCommand(name, command, raw) {
  const problems = [];
  CHECKS[name]?.(command, raw, problems);
  return problems;
}
