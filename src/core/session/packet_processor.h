#pragma once

#include <QByteArray>

class NewMessage;
class ContactsList;
class MessageList;
class InitialDataRespose;
class IntegrityData;
class Group;
class Contact;

namespace vexora {

class Conversation;
class MasterController;

// Turns each opened packet from the phone into changes of the conversation model.
// Throws for packets that are too short or commands that do not parse, before any change.
class PacketProcessor {
public:
    explicit PacketProcessor(MasterController& controller);

    void processPacket(const QByteArray& plaintext);

private:
    void processNewMessageNotification(const NewMessage& command);
    void procressRoster(const ContactsList& command);
    void processMessageList(const MessageList& command);
    void processInitialData(const InitialDataRespose& command);
    void processIntegrityData(const IntegrityData& command);
    void processGroupDetailsData(const Group& command);

    void loadContactCarrier(const ::Contact& contact);
    void loadGroupCarrier(const ::Group& group);
    void placeMarker(Conversation& conversation);

    MasterController& controller_;
};

} // namespace vexora
