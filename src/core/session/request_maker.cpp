/*
 * Builds the protobuf commands the desktop sends to the phone and hands each one to the
 * controller. Every request fills in a command and send serialises it. sendPreparedPacket then
 * frames it with the controller's packet box: sealed when the controller holds a box, plain when
 * it does not. Inside commands, a conversation is named by its group id or its contact pin.
 */
#include "session/request_maker.h"

#include "proto/command.pb.h"
#include "session/master_controller.h"
#include "session/packet.h"
#include "util/ids.h"
#include "util/log.h"

namespace vexora {

namespace {

std::string utf8(const QString& text)
{
    // QString::toStdString yields UTF-8.
    return text.toStdString();
}

// Names the conversation inside a command by its identifying field only.
template <typename Command> void nameConversation(Command& command, const Conversation& conversation)
{
    if (conversation.isGroup) {
        command.mutable_group()->set_groupid(utf8(conversation.uid));
    } else {
        // A contact without a pin is sent as pin 0.
        command.mutable_contact()->set_vxpin(static_cast<quint64>(conversation.vxPin.value_or(0)));
    }
}

} // namespace

RequestMaker::RequestMaker(MasterController& controller)
    : controller_(controller)
{
}

QByteArray RequestMaker::getBuilderFor()
{
    return packet::builder();
}

void RequestMaker::sendPreparedPacket(const QByteArray& payload, quint8 type)
{
    // The box is read at send time, so the framing follows whichever box the controller holds at
    // that moment.
    controller_.sendPacket(packet::frame(type, payload, controller_.packetBox()));
}

void RequestMaker::send(const google::protobuf::MessageLite& command, packet::Outgoing type)
{
    const std::string bytes = command.SerializeAsString();
    sendPreparedPacket(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), static_cast<quint8>(type));
}

void RequestMaker::requestContacts()
{
    ContactRequest request;
    // Asks for the contact list from its start.
    request.set_from(0);
    send(request, packet::Outgoing::ContactRequest);
}

void RequestMaker::requestInitialData()
{
    InitialDataRequest request;
    // Each request carries a newly generated id.
    request.set_requestid(utf8(newUuidHex()));
    send(request, packet::Outgoing::InitialDataRequest);
}

void RequestMaker::requestMoreMessagesFor(
    const Conversation& conversation, qint64 from, const std::optional<QString>& till)
{
    MessageRequest request;
    nameConversation(request, conversation);
    request.set_from(from);
    if (till) {
        request.set_till(utf8(*till));
    }
    send(request, packet::Outgoing::MessageRequest);
}

void RequestMaker::requestOlderMessagesFor(const Conversation& conversation, const std::optional<QString>& till)
{
    const qsizetype held = conversation.messageCount();
    // With 20 messages held, the request starts at the creation time of the message at index 19.
    // With none held, it starts at the current time.
    const qint64 from = held > 0 ? conversation.messageAt(held - 1)->creationTime : controller_.scheduler().nowMs();
    requestMoreMessagesFor(conversation, from, till);
}

void RequestMaker::requestIntegrityCheck(const Conversation& conversation)
{
    IntegrityData integrity;
    integrity.set_conversationid(utf8(conversation.uid));
    for (qsizetype i = 0; i < conversation.messageCount(); ++i) {
        const Message& message = *conversation.messageAt(i);
        // Pending messages get no digest.
        if (message.isPending) {
            continue;
        }
        MessageDigest* digest = integrity.add_messagedigests();
        digest->set_globalid(utf8(message.globalID()));
        digest->set_status(message.status);
    }
    send(integrity, packet::Outgoing::IntegrityData);
}

void RequestMaker::sendReadConversationAction(const Conversation& conversation)
{
    qCInfo(lcSession).noquote() << u"Conversation Id "_qs + conversation.name;
    ActionFromDesktop action;
    action.set_conversationid(utf8(conversation.uid));
    send(action, packet::Outgoing::ActionFromDesktop);
}

void RequestMaker::actionFromDesktop(Conversation& conversation, const Message* message, ConversationAction action)
{
    // The action goes over the wire as its integer value.
    const auto number = static_cast<int>(action);
    if (message != nullptr && !message->hasUuid()) {
        // The phone names its messages by its own id; without one it could only guess which is meant.
        qCInfo(lcSession).noquote() << QStringLiteral("Action %1 not sent: the message has no uuid yet").arg(number);
        return;
    }
    qCInfo(lcSession).noquote() << QStringLiteral("Conversation Id %1 action: %2").arg(conversation.name).arg(number);
    ActionFromDesktop command;
    command.set_conversationid(utf8(conversation.uid));
    // Without a message, the action names only the conversation.
    if (message != nullptr) {
        qCInfo(lcSession).noquote() << u"Message uuid "_qs + message->uuid();
        command.set_messageuuid(utf8(message->uuid()));
    }
    command.set_action(static_cast<quint32>(number));
    send(command, packet::Outgoing::ActionFromDesktop);
    // Emitted only after the command has been handed to the controller. The early return for a
    // message without a uuid skips it.
    emit conversationActionSent(conversation, action);
}

void RequestMaker::sendTextMessage(const Message& message, Conversation& conversation)
{
    qCInfo(lcSession).noquote() << u"\nAbout to send message to : "_qs + conversation.name + u"\n"_qs;
    RichMessage rich;
    rich.set_creationtime(static_cast<quint64>(message.creationTime));
    rich.set_text(message.textUtf8().toStdString());
    rich.set_globalid(utf8(message.globalID()));
    if (message.quotedMessage) {
        RichMessage* quote = rich.mutable_quotedmessage();
        quote->set_globalid(utf8(message.quotedMessage->globalID()));
        // The phone's own id of the quoted message, so it can find it too.
        quote->set_uuid(utf8(message.quotedMessage->uuid()));
    }
    NewMessage command;
    command.set_isgroupmessage(conversation.isGroup);
    // The group flag is set on both the command and the rich message.
    rich.set_isgroupmessage(conversation.isGroup);
    nameConversation(command, conversation);
    // A file descriptor is attached only when the message is a file and holds file data; otherwise
    // only the text goes.
    if (message.isFile && message.fileData) {
        rich.set_isfile(true);
        *rich.mutable_filedata() = message.fileData->to_proto();
    }
    *command.mutable_richmessage() = std::move(rich);
    send(command, packet::Outgoing::NewMessage);
}

} // namespace vexora
