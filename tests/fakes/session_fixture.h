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

#include <sodium.h>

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

    // Whether activating also plays the broker's acceptance of the connection.
    enum class Link { Accepted, Connecting };

    // Pairs without a phone key (packets travel unsealed) and connects the fake link.
    void activateUnsealed(Link link = Link::Accepted)
    {
        MQTTConnectionInfo info;
        info.privateKey = QStringLiteral("PEM");
        info.clientCertificate = QString::fromLatin1(QByteArrayLiteral("CERT").toBase64());
        info.userTopic = QStringLiteral("user/topic");
        info.auxTopic = QStringLiteral("aux/topic");
        info.mqttServers.append(MQTTServerInfo { QStringLiteral("127.0.0.1"), 8883 });
        controller->activate(info, std::nullopt);
        finishConnecting(link);
    }

    // Pairs with a phone key, so every packet is sealed; the fixture then plays the phone's side.
    void activateSealed(Link link = Link::Accepted)
    {
        auto* desktopSecret = reinterpret_cast<unsigned char*>(desktopSecretKey.data());
        auto* phonePublic = reinterpret_cast<unsigned char*>(phonePublicKey.data());
        crypto_box_keypair(reinterpret_cast<unsigned char*>(desktopPublicKey.data()), desktopSecret);
        crypto_box_keypair(phonePublic, reinterpret_cast<unsigned char*>(phoneSecretKey.data()));
        MQTTConnectionInfo info;
        info.userTopic = QStringLiteral("user/topic");
        info.mqttServers.append(MQTTServerInfo { QStringLiteral("127.0.0.1"), 8883 });
        controller->activate(info, CommunicationKey { desktopSecretKey, phonePublicKey });
        finishConnecting(link);
    }

    // The link the session is using now.
    [[nodiscard]] FakeLink& link() const { return *links.last; }

    // A packet sealed by the phone: nonce, then the box of `plain`.
    [[nodiscard]] QByteArray sealAsPhone(const QByteArray& plain) const
    {
        QByteArray packet(crypto_box_NONCEBYTES + crypto_box_MACBYTES + plain.size(), Qt::Uninitialized);
        auto* out = reinterpret_cast<unsigned char*>(packet.data());
        randombytes_buf(out, crypto_box_NONCEBYTES);
        if (crypto_box_easy(out + crypto_box_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.constData()),
                static_cast<unsigned long long>(plain.size()), out, bytes(desktopPublicKey), bytes(phoneSecretKey))
            != 0) {
            qFatal("sealing failed");
        }
        return packet;
    }

    // What the phone reads from a sealed packet of the desktop: the type byte and the command.
    [[nodiscard]] QByteArray openAsPhone(const QByteArray& packet) const
    {
        const QByteArray boxed = packet.mid(2, packet.size() - 2 - crypto_box_NONCEBYTES);
        QByteArray plain(boxed.size() - crypto_box_MACBYTES, Qt::Uninitialized);
        if (crypto_box_open_easy(reinterpret_cast<unsigned char*>(plain.data()), bytes(boxed),
                static_cast<unsigned long long>(boxed.size()), bytes(packet.right(crypto_box_NONCEBYTES)),
                bytes(desktopPublicKey), bytes(phoneSecretKey))
            != 0) {
            return {};
        }
        return plain;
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

    void finishConnecting(Link link)
    {
        if (link == Link::Accepted) {
            links.last->acceptConnection();
        }
    }

    static const unsigned char* bytes(const QByteArray& data)
    {
        return reinterpret_cast<const unsigned char*>(data.constData());
    }

    QByteArray desktopPublicKey { crypto_box_PUBLICKEYBYTES, Qt::Uninitialized };
    QByteArray desktopSecretKey { crypto_box_SECRETKEYBYTES, Qt::Uninitialized };
    QByteArray phonePublicKey { crypto_box_PUBLICKEYBYTES, Qt::Uninitialized };
    QByteArray phoneSecretKey { crypto_box_SECRETKEYBYTES, Qt::Uninitialized };
    ManualScheduler clock;
    FakeLinkFactory links;
    MasterController* controller = nullptr;
};

} // namespace vexora::test
