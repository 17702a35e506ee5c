#pragma once

#include "model/conversation.h"
#include "session/packet.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

namespace google::protobuf {
class MessageLite;
}

namespace vexora {

class MasterController;

// Builds every command the desktop sends to the phone and hands it, framed and sealed, to the
// controller. Nothing waits for an answer: answers arrive as ordinary packets.
class RequestMaker final : public QObject {
    Q_OBJECT
public:
    explicit RequestMaker(MasterController& controller);

    void requestContacts();
    // Sends file messages too: a file message carries its descriptor beside the fallback text.
    // Throws IncompleteFileDataError for a file message whose descriptor cannot be sent.
    void sendTextMessage(const Message& message, Conversation& conversation);
    void requestMoreMessagesFor(const Conversation& conversation, qint64 from, const std::optional<QString>& till);
    // The messages before the oldest one held (before now when none is), back to `till` when given.
    void requestOlderMessagesFor(const Conversation& conversation, const std::optional<QString>& till = std::nullopt);
    void requestInitialData();
    void requestIntegrityCheck(const Conversation& conversation);
    void sendReadConversationAction(const Conversation& conversation);
    // Sends nothing for a message that has no phone id (uuid) yet: the phone could not tell which
    // message is meant.
    void actionFromDesktop(Conversation& conversation, const Message* message, ConversationAction action);

    [[nodiscard]] static QByteArray getBuilderFor();
    void sendPreparedPacket(const QByteArray& payload, quint8 type);

signals:
    // A conversation action went to the phone: the composer takes the keyboard focus back.
    void conversationActionSent(vexora::Conversation& conversation, vexora::ConversationAction action);

private:
    void send(const google::protobuf::MessageLite& command, packet::Outgoing type);

    MasterController& controller_;
};

} // namespace vexora
