/*
 * Keeps one MQTT connection to the broker alive for the session. connect builds a MosquittoClient,
 * first resolving a host name on a worker thread when needed, and the client's events arrive in
 * onConnected, onLost, onReceive and the activity handlers. Every failure or loss goes through
 * onDisconnected, which disposes of the client, tells the listener and arms one reconnect after
 * reconnectDelay unless the link has ended. A periodic monitor tracks the last sign of life and
 * forces that same path when the broker stays silent too long. attempt_ numbers each connect so
 * that late answers from older attempts are dropped.
 */
#include "session/mqtt_manager.h"

#include "session/mosquitto_client.h"
#include "util/log.h"

#include <QDebug>
#include <QHostInfo>
#include <QThreadPool>

#include <exception>
#include <utility>

namespace vexora {

namespace {

// Silent past one keep-alive period plus 15 s for the broker's answer to its ping: the link is gone.
constexpr int silenceLimitSeconds = MQTTManager::keepAlivePeriod + 15;

void logLine(const QString& text)
{
    qCInfo(lcSession).noquote() << text;
}

QString describe(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

MQTTManager::MQTTManager(
    ConnectionInfo connectionInfo, LinkListener& controller, Scheduler& scheduler, HostResolver resolver)
    : connectionInfo_(std::move(connectionInfo))
    , controller_(controller)
    , scheduler_(scheduler)
    , resolver_(std::move(resolver))
{
}

// The lookup blocks, which is why resolveHost calls the resolver only on a thread-pool worker.
MQTTManager::HostResolver MQTTManager::systemResolver()
{
    return [](const QString& host) { return QHostInfo::fromName(host).addresses(); };
}

MQTTManager::~MQTTManager()
{
    // ended_ is set first so that any late step of this link bails out instead of starting a new
    // attempt.
    ended_ = true;
    disposeClient();
}

void MQTTManager::connect()
{
    if (ended_) {
        return;
    }
    // A pending reconnect is cancelled and any old client silenced, so a call here replaces an
    // attempt rather than adding one.
    reconnectTimer_.stop();
    disposeClient();
    // Lookup answers and queued failures carry this number and are dropped once a newer connect
    // has run.
    const quint64 attempt = ++attempt_;
    try {
        createClient();
    } catch (const std::exception& error) {
        disposeClient();
        // Reported from the event loop like every other failure, never from inside connect().
        QMetaObject::invokeMethod(
            &queue_,
            [this, attempt, reason = describe(error)] {
                if (attempt == attempt_ && !ended_) {
                    connectFailed(reason);
                }
            },
            Qt::QueuedConnection);
    }
}

void MQTTManager::createClient()
{
    // The TLS context is built on the first attempt and kept. If building throws, connect reports
    // the failure and the next attempt tries again.
    if (!tlsContext_) {
        tlsContext_ = makeClientTlsContext(connectionInfo_);
    }
    // A host name gives a null QHostAddress, so only a literal IP address skips the lookup.
    if (QHostAddress(connectionInfo_.host).isNull()) {
        resolveHost(attempt_);
    } else {
        startClient(connectionInfo_.host);
    }
}

void MQTTManager::resolveHost(quint64 attempt)
{
    // The answer comes back through an object of its own: the link may be gone by then, and
    // the worker must never post to a destroyed object. The last owner deletes it on this thread.
    std::shared_ptr<QObject> mailbox(new QObject, [](QObject* object) { object->deleteLater(); });
    // The weak copy expires when the link is destroyed, and the answer is then dropped without
    // touching this.
    const std::weak_ptr<int> alive = lifetime_;
    QThreadPool::globalInstance()->start(
        [mailbox, alive, attempt, this, host = connectionInfo_.host, resolver = resolver_] {
            QList<QHostAddress> addresses;
            // A throwing resolver counts as an empty result and so ends as a "host not found"
            // failure.
            try {
                addresses = resolver(host);
            } catch (const std::exception&) {
                addresses.clear();
            }
            // The queued call runs on the mailbox's thread, the one that created it; capturing the
            // mailbox again keeps it alive until that call has run.
            QMetaObject::invokeMethod(
                mailbox.get(),
                [alive, attempt, addresses, this, mailbox] {
                    if (!alive.expired()) {
                        onResolved(attempt, addresses);
                    }
                },
                Qt::QueuedConnection);
        });
}

void MQTTManager::onResolved(quint64 attempt, const QList<QHostAddress>& addresses)
{
    if (attempt != attempt_ || ended_) {
        return; // a later connect or a shutdown overtook this lookup
    }
    if (addresses.isEmpty()) {
        connectFailed(QStringLiteral("Broker host not found: ") + connectionInfo_.host);
        return;
    }
    try {
        // Only the first address is used; if it fails, the normal reconnect follows rather than a
        // try on the next address.
        startClient(addresses.constFirst().toString());
    } catch (const std::exception& error) {
        disposeClient();
        connectFailed(describe(error));
    }
}

void MQTTManager::startClient(const QString& address)
{
    MosquittoClient::Events events;
    // Capturing this is enough because disposeClient closes the client, which drops its queued
    // events, before the link can go.
    events.connected = [this] { onConnected(); };
    events.disconnected = [this](bool wasConnected, const QString& reason) { onLost(wasConnected, reason); };
    events.message = [this](const QByteArray& payload) { onReceive(payload); };
    events.published = [this] { onPublished(); };
    events.subscribed = [this] { onSubscribed(); };
    events.pong = [this] { onPong(); };
    // The constructor may throw; both callers catch that and dispose of the client.
    client_ = new MosquittoClient(connectionInfo_.clientIdentifier, tlsContext_.get(), std::move(events));
    client_->connectAsync(address, connectionInfo_.port, keepAlivePeriod);
}

bool MQTTManager::send(const QByteArray& packet, const QString& topic)
{
    // Without a connection the packet is dropped, not queued.
    if (!isConnected()) {
        return false;
    }
    try {
        client_->publish(topic, packet, publicationQos, false);
        return true;
    } catch (const std::exception& error) {
        logLine(QStringLiteral("[MQTT client] cannot publish: ") + describe(error));
        return false;
    }
}

void MQTTManager::unsubscribeTopic()
{
    if (!isConnected()) {
        return;
    }
    logLine(QStringLiteral("[MQTT client] unsubscribing"));
    // Both topics are tried even when the first one throws; each failure is only logged.
    for (const QString& topic : { connectionInfo_.userTopic, connectionInfo_.auxTopic }) {
        try {
            client_->unsubscribe(topic);
        } catch (const std::exception& error) {
            logLine(QStringLiteral("[MQTT client] cannot unsubscribe: ") + describe(error));
        }
    }
}

void MQTTManager::shutdown()
{
    if (ended_) {
        return;
    }
    ended_ = true;
    stopMonitor();
    reconnectTimer_.stop();
    // With the flags cleared, onReceive and onPublished ignore anything that still arrives.
    updatesSubscription_ = false;
    publishedSubscription_ = false;
    disposeClient();
}

bool MQTTManager::isConnected() const
{
    return client_ != nullptr && client_->isConnected();
}

quint64 MQTTManager::socketWakeUps() const
{
    // disposeClient adds each old client's count to retiredWakeUps_, so the total keeps growing
    // across reconnections.
    return retiredWakeUps_ + (client_ != nullptr ? client_->wakeUps() : 0);
}

void MQTTManager::connectFailed(const QString& reason)
{
    logLine(QStringLiteral("^^^^^ Error on Connect ^^^^^^"));
    logLine(reason);
    // A failed attempt takes the same path as a lost connection, so it too is followed by a
    // reconnect.
    onDisconnected();
}

void MQTTManager::onConnected()
{
    publishedSubscription_ = true;
    updatesSubscription_ = true;
    // startMonitor stamps a fresh activity time, so the first silence check measures from this
    // CONNACK.
    startMonitor();
    // A loss can be queued right behind the connected event, so the client may already be down
    // when this runs.
    if (isConnected()) {
        logLine(QStringLiteral("[MQTT client] Subscribing to ") + connectionInfo_.auxTopic.trimmed());
        try {
            client_->subscribe(connectionInfo_.auxTopic, subscriptionQos);
        } catch (const std::exception& error) {
            logLine(QStringLiteral("[MQTT client] cannot subscribe: ") + describe(error));
        }
    }
    try {
        // Listener exceptions are caught here so they never unwind into the client's delivery
        // loop.
        controller_.onMQTTSuccessFullyConnected();
    } catch (const std::exception& error) {
        logLine(QStringLiteral("[MQTT client] error after connecting: ") + describe(error));
    }
}

void MQTTManager::onLost(bool wasConnected, const QString& reason)
{
    if (wasConnected) {
        logLine(QStringLiteral("[MQTT client] connection lost: ") + reason);
        onDisconnected();
    } else {
        connectFailed(reason);
    }
}

void MQTTManager::onDisconnected()
{
    // The old client is silenced first so that disconnecting it cannot report a second loss.
    disposeClient();
    logLine(QStringLiteral("************On disconnected called********"));
    // The weak copy outlives this object. After the listener call, it tells whether the listener
    // destroyed the link, in which case no member may be touched.
    const std::weak_ptr<int> alive = lifetime_;
    try {
        controller_.onMQTTDisconnected();
    } catch (const std::exception& error) {
        logLine(QStringLiteral("[MQTT client] error after disconnecting: ") + describe(error));
    }
    if (alive.expired() || ended_) {
        return; // the listener shut the link down
    }
    updatesSubscription_ = false;
    publishedSubscription_ = false;
    // Each loss arms a fresh single shot after 3 s. The monitor is left running, and checkActivity
    // stops it once the silence passes the limit.
    reconnectTimer_.startSingleShot(scheduler_, reconnectDelay, [this] {
        logLine(QStringLiteral("*********Manual Reconnection calling from future *******"));
        connect();
    });
}

void MQTTManager::onReceive(const QByteArray& payload)
{
    // The flag is false before CONNACK handling and after a loss or shutdown, so messages arriving
    // then are dropped.
    if (!updatesSubscription_) {
        return;
    }
    updateActivityTime();
    try {
        controller_.onReceive(MQTTMessage { payload });
    } catch (const std::exception& error) {
        logLine(QStringLiteral("[MQTT client] error handling a received packet: ") + describe(error));
    }
}

void MQTTManager::onPublished()
{
    if (publishedSubscription_) {
        updateActivityTime();
    }
}

void MQTTManager::onSubscribed()
{
    updateActivityTime();
}

void MQTTManager::onPong()
{
    updateActivityTime();
}

void MQTTManager::updateActivityTime()
{
    lastActivityTime_ = scheduler_.nowMs();
    logLine(QStringLiteral("**********Updating time************"));
}

void MQTTManager::startMonitor()
{
    logLine(QStringLiteral("******Starting connection monitor**********"));
    updateActivityTime();
    monitorTimer_.startPeriodic(scheduler_, monitorInterval, [this] { checkActivity(); });
}

void MQTTManager::stopMonitor()
{
    monitorTimer_.stop();
    logLine(QStringLiteral("****** stopping connection monitor**********"));
}

void MQTTManager::checkActivity()
{
    // Integer division truncates against the 45 s limit: 45 999 ms counts as 45 and passes, while
    // 46 000 ms is the first to fail. With a check every 10 s, a silent link is dropped between 46
    // and 56 s after its last sign of life.
    const qint64 silentSeconds = (scheduler_.nowMs() - lastActivityTime_) / 1000;
    if (silentSeconds <= silenceLimitSeconds) {
        return;
    }
    logLine(QStringLiteral("************************ DISCONNECTING BY TIMER***********"));
    // The monitor stops so it cannot fire again while reconnecting; onConnected starts it anew.
    stopMonitor();
    // A client already dropped by an earlier loss has no disconnect callback left to run.
    if (client_ != nullptr) {
        onDisconnected();
    }
}

void MQTTManager::disposeClient()
{
    if (client_ == nullptr) {
        return;
    }
    // The event is cleared before disconnecting so that closing cannot report a loss, and the
    // wake-ups are read while the object still exists.
    client_->clearDisconnectedEvent();
    client_->disconnect();
    retiredWakeUps_ += client_->wakeUps();
    // It may be inside one of its own handlers right now.
    client_->deleteLater();
    // With client_ null, isConnected is false and a second disposeClient does nothing.
    client_ = nullptr;
}

MqttLinkFactory makeMosquittoLinkFactory(MQTTManager::HostResolver resolver)
{
    // Every link this factory makes gets its own copy of the one resolver captured here.
    return [resolver = std::move(resolver)](
               const ConnectionInfo& info, LinkListener& listener, Scheduler& scheduler) -> std::unique_ptr<MqttLink> {
        return std::make_unique<MQTTManager>(info, listener, scheduler, resolver);
    };
}

} // namespace vexora
