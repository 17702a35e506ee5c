#pragma once

#include "session/mqtt_link.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace vexora::test {

// Stands in for the broker link in unit tests: records what the session asks of it. Like the real
// link it starts disconnected and drops every packet until the broker's answer to `connect()`;
// the test plays that answer with `acceptConnection()` and a loss with `loseConnection()`.
class FakeLink final : public MqttLink {
public:
    struct Published {
        QByteArray packet;
        QString topic;
    };

    FakeLink(ConnectionInfo connectionInfo, LinkListener& linkListener, QStringList& callLog)
        : info(std::move(connectionInfo))
        , listener(linkListener)
        , calls(callLog)
    {
    }

    void connect() override
    {
        ++connects;
        calls.append(QStringLiteral("connect"));
    }
    bool send(const QByteArray& packet, const QString& topic) override
    {
        if (!connected) {
            return false;
        }
        published.append(Published { packet, topic });
        return true;
    }
    void acceptConnection()
    {
        connected = true;
        listener.onMQTTSuccessFullyConnected();
    }
    void loseConnection()
    {
        connected = false;
        listener.onMQTTDisconnected();
    }
    void unsubscribeTopic() override
    {
        ++unsubscribes;
        calls.append(QStringLiteral("unsubscribe"));
    }
    void shutdown() override
    {
        ++shutdowns;
        calls.append(QStringLiteral("shutdown"));
    }

    ConnectionInfo info;
    LinkListener& listener;
    bool connected = false;
    int connects = 0;
    int unsubscribes = 0;
    int shutdowns = 0;
    QList<Published> published;
    QStringList& calls;
};

// A factory that remembers the links it made (owned by the session, so only while alive).
struct FakeLinkFactory {
    FakeLink* last = nullptr;
    int made = 0;
    QStringList calls; // of every link made, outliving them

    MqttLinkFactory factory()
    {
        return [this](const ConnectionInfo& info, LinkListener& listener, Scheduler&) {
            auto link = std::make_unique<FakeLink>(info, listener, calls);
            last = link.get();
            ++made;
            return link;
        };
    }
};

} // namespace vexora::test
