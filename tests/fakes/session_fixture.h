#pragma once

#include "fake_link.h"
#include "model/conversation.h"
#include "proto/command.pb.h"
#include "session/master_controller.h"
#include "session/packet.h"
#include "session/request_maker.h"
#include "util/clock.h"

#include <QCoreApplication>
#include <QList>

#include <memory>

namespace vexora::test {

// A session on virtual time with a fake link, installed as the process's controller.
// Starts from an empty conversation registry.
class SessionFixture {
public:
    SessionFixture()
    {
        Conversation::clear();
        auto owned = std::make_unique<MasterController>(clock, links.factory());
        controller = owned.get();
        controller->setRandomUnit([] { return 0.5; });
        MasterController::install(std::move(owned));
    }
    ~SessionFixture()
    {
        QCoreApplication::processEvents();
        MasterController::install(nullptr);
        Conversation::clear();
    }
    SessionFixture(const SessionFixture&) = delete;
    SessionFixture& operator=(const SessionFixture&) = delete;

    // Pairs without a phone key (packets travel unsealed) and connects the fake link.
    void activateUnsealed()
    {
        MQTTConnectionInfo info;
        info.privateKey = QStringLiteral("PEM");
        info.clientCertificate = QString::fromLatin1(QByteArrayLiteral("CERT").toBase64());
        info.userTopic = QStringLiteral("user/topic");
        info.auxTopic = QStringLiteral("aux/topic");
        info.mqttServers.append(MQTTServerInfo { QStringLiteral("127.0.0.1"), 8883 });
        controller->activate(info, std::nullopt);
    }

    // Hands a command to the controller as the phone would send it, unsealed.
    void receive(quint8 type, const google::protobuf::MessageLite& command)
    {
        const std::string bytes = command.SerializeAsString();
        controller->onReceive(MQTTMessage { QByteArrayLiteral("\x06\x01") + QByteArray(1, static_cast<char>(type))
            + QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())) });
    }

    struct Sent {
        quint8 type;
        QByteArray command;
    };
    // What the desktop published, unframed (unsealed sessions only).
    [[nodiscard]] QList<Sent> sent() const
    {
        QList<Sent> result;
        if (links.last == nullptr) {
            return result;
        }
        for (const auto& published : links.last->published) {
            result.append(Sent { static_cast<quint8>(published.packet.at(2)), published.packet.mid(3) });
        }
        return result;
    }

    template <typename Command> static Command parse(const QByteArray& bytes)
    {
        Command command;
        command.ParseFromArray(bytes.constData(), static_cast<int>(bytes.size()));
        return command;
    }

    ManualScheduler clock;
    FakeLinkFactory links;
    MasterController* controller = nullptr;
};

} // namespace vexora::test
