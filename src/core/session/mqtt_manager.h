#pragma once

#include "session/connection_info.h"
#include "session/mqtt_link.h"
#include "session/tls_context.h"
#include "util/clock.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <functional>
#include <memory>

namespace vexora {

class MosquittoClient;

// The session's link to the broker: MQTT 3.1 over mutual TLS, one fresh client object per
// connection, supervised for silence and rebuilt 3 seconds after every loss, for ever.
// Runs on the thread that creates it, driven by its event loop; timers go through `scheduler`.
// A broker host name is looked up on a worker thread (a lookup may take seconds) and the
// connection goes to its first address, while the broker's certificate must still name the host.
class MQTTManager final : public MqttLink {
public:
    // Looks a host name up, blocking; called on a worker thread. Empty when nothing was found.
    using HostResolver = std::function<QList<QHostAddress>(const QString& host)>;

    static constexpr int keepAlivePeriod = 30; // seconds
    static constexpr int subscriptionQos = 2;
    static constexpr int publicationQos = 0;
    static constexpr Millis monitorInterval { 10'000 };
    static constexpr Millis reconnectDelay { 3'000 };

    MQTTManager(ConnectionInfo connectionInfo, LinkListener& controller, Scheduler& scheduler,
        HostResolver resolver = systemResolver());
    ~MQTTManager() override;
    MQTTManager(const MQTTManager&) = delete;
    MQTTManager& operator=(const MQTTManager&) = delete;

    void connect() override;
    bool send(const QByteArray& packet, const QString& topic) override;
    void unsubscribeTopic() override;
    void shutdown() override;

    [[nodiscard]] bool isConnected() const;
    // Last sign of life of the connection, in milliseconds since the epoch; 0 before any.
    [[nodiscard]] qint64 lastActivityTime() const { return lastActivityTime_; }
    // How often the sockets of all client objects so far woke the link up.
    [[nodiscard]] quint64 socketWakeUps() const;

    [[nodiscard]] static HostResolver systemResolver();

private:
    void createClient();
    void resolveHost(quint64 attempt);
    void onResolved(quint64 attempt, const QList<QHostAddress>& addresses);
    void startClient(const QString& address);
    void connectFailed(const QString& reason);
    void onConnected();
    void onLost(bool wasConnected, const QString& reason);
    void onDisconnected();
    void onReceive(const QByteArray& payload);
    void onPublished();
    void onSubscribed();
    void onPong();
    void updateActivityTime();
    void startMonitor();
    void stopMonitor();
    void checkActivity();
    void disposeClient();

    ConnectionInfo connectionInfo_;
    LinkListener& controller_;
    Scheduler& scheduler_;
    HostResolver resolver_;
    SslContextPtr tlsContext_; // built once, shared by every client object of this link
    MosquittoClient* client_ = nullptr;
    bool updatesSubscription_ = false;
    bool publishedSubscription_ = false;
    qint64 lastActivityTime_ = 0;
    ScopedTimer monitorTimer_;
    ScopedTimer reconnectTimer_;
    bool ended_ = false;
    quint64 attempt_ = 0;
    quint64 retiredWakeUps_ = 0;
    QObject queue_; // context of calls posted to the event loop; dies with the link
    // Lets a step find out whether the listener destroyed the link during a call.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

// Makes the production link for MasterController.
MqttLinkFactory makeMosquittoLinkFactory(MQTTManager::HostResolver resolver = MQTTManager::systemResolver());

} // namespace vexora
