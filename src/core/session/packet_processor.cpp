/*
 * Applies each opened packet from the phone to the conversation model. processPacket reads the
 * type, parses the command bytes into the matching protobuf message and passes it to one handler.
 * Parsing finishes before the handler runs, so a packet that fails to parse leaves the model
 * unchanged. The handlers find or create conversations through Conversation's static lookups, add
 * or update messages, set the mute and unread fields, then raise change notifications. Several of
 * them share placeMarker, which reads the unread count, so that count has to be set before it is
 * called.
 */
#include "session/packet_processor.h"

#include "model/conversation.h"
#include "proto/command.pb.h"
#include "session/master_controller.h"
#include "session/packet.h"
#include "util/log.h"

#include <QDebug>

namespace vexora {

namespace {

QString text(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// Fills an optional field of the model: the wire cannot tell an absent text from an empty one,
// so the text is always there, empty or not.
std::optional<QString> presentText(const std::string& utf8)
{
    return text(utf8);
}

// Throws PacketError carrying the command's name when the bytes do not parse, so the log line
// tells which command failed.
template <typename Command> Command parse(const QByteArray& bytes, const char* name)
{
    Command command;
    if (!command.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()))) {
        throw PacketError(std::string("Could not parse ") + name);
    }
    return command;
}

void log(const QString& line)
{
    qCInfo(lcSession).noquote() << line;
}

// Every message of a carrier, in order, then one change event when there were any.
template <typename Messages> void addMessages(Conversation& conversation, const Messages& richMessages)
{
    // Converts each rich message and adds or updates it in order. No change notification is raised
    // here, so callers raise it themselves.
    for (const RichMessage& rich : richMessages) {
        conversation.addOrUpdateMessage(Message::fromRichProto(rich));
    }
}

} // namespace

PacketProcessor::PacketProcessor(MasterController& controller)
    : controller_(controller)
{
}

void PacketProcessor::processPacket(const QByteArray& plaintext)
{
    // Throws PacketError for plaintexts under 3 bytes before any type is looked at.
    const packet::Command command = packet::read(plaintext);
    switch (static_cast<packet::Incoming>(command.type)) {
    case packet::Incoming::NewMessage:
        log(u"New Message Received"_qs);
        processNewMessageNotification(parse<NewMessage>(command.bytes, "NewMessage"));
        break;
    case packet::Incoming::ContactsList:
        log(u"Contact List Received"_qs);
        procressRoster(parse<ContactsList>(command.bytes, "ContactsList"));
        break;
    case packet::Incoming::MessageList:
        log(u"Message List Received"_qs);
        processMessageList(parse<MessageList>(command.bytes, "MessageList"));
        break;
    case packet::Incoming::InitialData:
        log(QStringLiteral("InitialData received %1").arg(command.type));
        processInitialData(parse<InitialDataRespose>(command.bytes, "InitialDataRespose"));
        break;
    case packet::Incoming::IntegrityData:
        log(QStringLiteral("Integrity Data received %1").arg(command.type));
        processIntegrityData(parse<IntegrityData>(command.bytes, "IntegrityData"));
        break;
    case packet::Incoming::GroupDetails:
        log(u"Group details Data received"_qs);
        processGroupDetailsData(parse<Group>(command.bytes, "Group"));
        break;
    // Message info packets carry the same NewMessage command and take the same path as a new
    // message.
    case packet::Incoming::MessageInfo:
        log(u"Message info Received"_qs);
        processNewMessageNotification(parse<NewMessage>(command.bytes, "NewMessage"));
        break;
    // Types outside the Incoming enum are dropped without a log line.
    default:
        break;
    }
}

void PacketProcessor::placeMarker(Conversation& conversation)
{
    // Nothing is placed for a count of zero or below. With an unread count of 3, the marker is a
    // status message whose text comes from that count, stamped with the scheduler's current time.
    if (conversation.unreadCount > 0) {
        const auto marker = Message::createStatusMessage(
            conversation.uid, getUnreadText(conversation.unreadCount), controller_.scheduler().nowMs());
        conversation.addOrUpdateMessageUnreadCount(marker, conversation);
    }
}

void PacketProcessor::loadContactCarrier(const ::Contact& contact)
{
    // The conversation is looked up or created by pin. Its server, organisation, mute and unread
    // fields are overwritten from the contact on every load.
    const auto conversation = Conversation::findOrCreateContactBy(
        static_cast<qint64>(contact.vxpin()), text(contact.name()), presentText(contact.profileurl()));
    conversation->serverName = text(contact.servername());
    conversation->orgName = text(contact.orgname());
    conversation->isMute = contact.ismute();
    conversation->unreadCount = contact.unreadcount();
    // Each message added raises its own change notification.
    for (const RichMessage& rich : contact.richmessages()) {
        conversation->addOrUpdateMessage(Message::fromRichProto(rich));
        conversation->notifyConversationChanged();
    }
    // Runs after unreadCount has been set from the packet, so the marker reflects the phone's
    // count.
    placeMarker(*conversation);
}

void PacketProcessor::loadGroupCarrier(const ::Group& group)
{
    const auto conversation = Conversation::findOrCreateGroupBy(text(group.groupid()), text(group.name()));
    conversation->isMute = group.ismute();
    conversation->unreadCount = group.unreadcount();
    for (const RichMessage& rich : group.richmessages()) {
        conversation->addOrUpdateMessage(Message::fromRichProto(rich));
        conversation->notifyConversationChanged();
    }
    placeMarker(*conversation);
}

void PacketProcessor::processInitialData(const InitialDataRespose& command)
{
    // Contacts load before groups. The list is sorted and announced once, after both.
    for (const ::Contact& contact : command.contacts()) {
        loadContactCarrier(contact);
    }
    for (const ::Group& group : command.groups()) {
        loadGroupCarrier(group);
    }
    Conversation::sortByRecent();
    Conversation::notifyConversationListChanged();
}

void PacketProcessor::procressRoster(const ContactsList& command)
{
    // The roster is rebuilt from scratch, so contacts the phone no longer lists drop out of it.
    controller_.contacts.clear();
    for (const ::Contact& contact : command.contacts()) {
        const auto pin = static_cast<qint64>(contact.vxpin());
        controller_.contacts.append(vexora::Contact { pin, text(contact.name()), presentText(contact.profileurl()) });
        // Only contacts flagged as having a conversation get one; the rest appear in the roster
        // alone.
        if (!contact.hasconversation()) {
            continue;
        }
        const auto conversation
            = Conversation::findOrCreateContactBy(pin, text(contact.name()), presentText(contact.profileurl()));
        // A conversation with no messages in the packet gets no per-conversation change
        // notification.
        if (contact.richmessages_size() > 0) {
            addMessages(*conversation, contact.richmessages());
            conversation->notifyConversationChanged();
        }
        conversation->serverName = text(contact.servername());
        conversation->orgName = text(contact.orgname());
        conversation->isMute = contact.ismute();
        // Set after the messages are added and before placeMarker, which reads it.
        conversation->unreadCount = contact.unreadcount();
        placeMarker(*conversation);
    }
    // Every listed group gets a conversation, unlike contacts.
    for (const ::Group& group : command.groups()) {
        const auto conversation = Conversation::findOrCreateGroupBy(text(group.groupid()), text(group.name()));
        if (group.richmessages_size() > 0) {
            addMessages(*conversation, group.richmessages());
            conversation->notifyConversationChanged();
        }
        conversation->isMute = group.ismute();
        conversation->unreadCount = group.unreadcount();
        placeMarker(*conversation);
    }
    Conversation::sortByRecent();
    Conversation::notifyConversationListChanged();
}

void PacketProcessor::processMessageList(const MessageList& command)
{
    // A message list names either a contact or a group. Any list without a contact is treated as a
    // group's.
    const auto conversation = command.has_contact()
        ? Conversation::findOrCreateContactBy(static_cast<qint64>(command.contact().vxpin()),
            text(command.contact().name()), presentText(command.contact().profileurl()))
        : Conversation::findOrCreateGroupBy(text(command.group().groupid()), text(command.group().name()));
    addMessages(*conversation, command.richmessages());
    // A message list does not update the unread count, so the marker uses the count already held.
    placeMarker(*conversation);
    conversation->notifyConversationChanged();
    Conversation::notifyConversationListChanged();
}

void PacketProcessor::processNewMessageNotification(const NewMessage& command)
{
    const QString conversationID = text(command.conversationid());
    // An existing conversation is found by its id first. Only an unknown one is created, and for a
    // group the conversation id serves as the group id.
    ConversationPtr conversation = Conversation::findByUID(conversationID);
    if (!conversation) {
        conversation = command.isgroupmessage()
            ? Conversation::findOrCreateGroupBy(conversationID, text(command.group().name()))
            : Conversation::findOrCreateContactBy(static_cast<qint64>(command.contact().vxpin()),
                text(command.contact().name()), presentText(command.contact().profileurl()));
    }
    conversation->unreadCount = command.unreadcount();
    const MessagePtr message = Message::fromRichProto(command.richmessage());
    // A message with the removed status is taken out of the conversation instead of being added,
    // and no marker is placed for it.
    if (message->status == Message::RemovedStatus) {
        conversation->removeMessage(*message);
    } else {
        conversation->addOrUpdateMessage(message, false);
        placeMarker(*conversation);
    }
    conversation->notifyConversationChanged();
    // The list is re-sorted because this conversation just had activity.
    Conversation::sortByRecent();
    Conversation::notifyConversationListChanged();
}

void PacketProcessor::processIntegrityData(const IntegrityData& command)
{
    const QString conversationID = text(command.conversationid());
    log(u"Integrity conversation id "_qs + conversationID);
    const ConversationPtr conversation = Conversation::findByUID(conversationID);
    // Integrity data for an unknown conversation changes nothing.
    if (!conversation) {
        log(u"conversation is null"_qs);
        return;
    }
    // A cleared or deleted conversation loses all its messages. The digests and messages in the
    // packet are then not applied.
    if (command.iscleared() || command.isdeleted()) {
        conversation->clearMessageList();
    } else {
        for (const MessageDigest& digest : command.messagedigests()) {
            const MessagePtr held = conversation->findMessageByGlobalID(text(digest.globalid()));
            // Digests for messages not held here are skipped; no message is created from a digest.
            if (!held) {
                continue;
            }
            if (digest.isdeleted()) {
                conversation->remove(held);
            } else {
                held->status = digest.status();
            }
        }
        // Messages carried in the packet are added after the digests have been applied.
        addMessages(*conversation, command.richmessages());
    }
    conversation->notifyConversationChanged();
    Conversation::notifyConversationListChanged();
}

void PacketProcessor::processGroupDetailsData(const Group& command)
{
    // Group details apply only to a group already known; no conversation is created here.
    const ConversationPtr conversation = Conversation::findByUID(text(command.groupid()));
    if (!conversation) {
        return;
    }
    conversation->isMute = command.ismute();
    conversation->unreadCount = command.unreadcount();
    // A new detail replaces the previous one whole, so any participants the packet leaves out are
    // dropped.
    GroupDetail detail;
    for (const ::GroupParticipant& participant : command.groupparticipant()) {
        detail.groupParticipant.append(
            vexora::GroupParticipant { text(participant.name()), presentText(participant.vxpin()),
                participant.inroster(), presentText(participant.profileurl()), participant.isadmin() });
    }
    conversation->groupDetail = std::move(detail);
    Conversation::notifyConversationListChanged();
}

} // namespace vexora
