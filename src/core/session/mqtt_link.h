#pragma once

#include "session/connection_info.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace vexora {

class Scheduler;

// What the link reports to the session. All calls come on the UI thread.
class LinkListener {
public:
    virtual ~LinkListener() = default;
    // After each connection, right after the subscription was asked for.
    virtual void onMQTTSuccessFullyConnected() = 0;
    // After each loss of the connection; a reconnection follows.
    virtual void onMQTTDisconnected() = 0;
    // For each received packet, in arrival order.
    virtual void onReceive(const MQTTMessage& message) = 0;
};

// The session's connection to the broker.
class MqttLink {
public:
    virtual ~MqttLink() = default;
    // Builds a new client and starts connecting; returns at once.
    virtual void connect() = 0;
    // Publishes when connected (QoS 0, no retain); false when the packet was dropped.
    virtual bool send(const QByteArray& packet, const QString& topic) = 0;
    // When connected: unsubscribes the user topic, then the aux topic.
    virtual void unsubscribeTopic() = 0;
    // Ends the link for good: no reconnection and no further call to the listener.
    virtual void shutdown() = 0;
};

using MqttLinkFactory = std::function<std::unique_ptr<MqttLink>(
    const ConnectionInfo& info, LinkListener& listener, Scheduler& scheduler)>;

} // namespace vexora
