/*
 * Runs a libmosquitto client on the Qt event loop: two socket notifiers and a one-second timer
 * call the library's read, write and misc steps, and afterCall checks each result for a lost
 * connection. Library callbacks and failures never call the owner directly. They are queued in
 * pending_ through post. deliver empties that queue right after a notifier or timer step or, for
 * calls made by the owner, from a queued call set up by deliverLater. The state moves from Idle
 * through Connecting and Connected to Lost or Closed, and stopWatching drops the notifiers and
 * timer once the connection has ended.
 */
#include "session/mosquitto_client.h"

#include "session/socket_probe.h"

#include <QSocketNotifier>
#include <QTimer>

#include <mosquitto.h>
#include <openssl/ssl.h>

#include <mutex>
#include <stdexcept>

namespace vexora {

namespace {

// mosquitto_lib_init is process-wide, so call_once runs it a single time however many clients are
// built, even when several threads build them at once.
void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

QString errorText(int rc)
{
    if (rc == MOSQ_ERR_KEEPALIVE) { // libmosquitto has no text for it
        return QStringLiteral("the broker did not answer within the keep-alive period");
    }
    return QString::fromUtf8(mosquitto_strerror(rc));
}

// The library hands back the user data given to mosquitto_new, which the constructor sets to the
// MosquittoClient itself.
MosquittoClient* clientOf(void* self)
{
    return static_cast<MosquittoClient*>(self);
}

// libmosquitto has no PINGRESP callback; its debug log names every packet it reads.
bool isPingResponse(const char* text)
{
    // Matching only the end of the line ignores whatever prefix the library writes before the
    // packet name; a null text counts as no match.
    static const QByteArray suffix = QByteArrayLiteral(" received PINGRESP");
    return text != nullptr && QByteArray(text).endsWith(suffix);
}

} // namespace

MosquittoClient::MosquittoClient(const QString& clientIdentifier, SSL_CTX* tls, Events events)
    : events_(std::move(events))
{
    initLibrary();
    const QByteArray id = clientIdentifier.toUtf8();
    // The true asks for a clean session, and `this` becomes the user data every callback receives
    // through clientOf; a null handle is turned into the exception the header promises.
    handle_ = mosquitto_new(id.constData(), true, this);
    if (handle_ == nullptr) {
        throw std::runtime_error("cannot create an MQTT client");
    }
    mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V31);
    if (tls != nullptr) {
        // With the defaults on, libmosquitto insists on CA files of its own and refuses to connect.
        mosquitto_int_option(handle_, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
        mosquitto_void_option(handle_, MOSQ_OPT_SSL_CTX, tls);
    }
    // The callbacks only post events or call lose, so none of them reaches the owner while the
    // library is still inside one of its loop calls.
    mosquitto_connect_callback_set(handle_, &MosquittoClient::onConnectCallback);
    mosquitto_disconnect_callback_set(handle_, &MosquittoClient::onDisconnectCallback);
    mosquitto_message_callback_set(handle_, &MosquittoClient::onMessageCallback);
    mosquitto_subscribe_callback_set(handle_, &MosquittoClient::onSubscribeCallback);
    mosquitto_publish_callback_set(handle_, &MosquittoClient::onPublishCallback);
    mosquitto_log_callback_set(handle_, &MosquittoClient::onLogCallback);
}

MosquittoClient::~MosquittoClient()
{
    // The notifiers must go before libmosquitto closes their socket.
    stopWatching();
    mosquitto_destroy(handle_);
}

void MosquittoClient::connectAsync(const QString& host, int port, int keepAliveSeconds)
{
    // A second call throws: one client object serves one connection and is then thrown away.
    if (state_ != State::Idle) {
        throw std::logic_error("an MQTT client object connects only once");
    }
    // The state becomes Connecting before the library call so that lose, which ignores Idle, can
    // report a failure of mosquitto_connect_async itself.
    state_ = State::Connecting;
    const QByteArray hostBytes = host.toUtf8();
    const int rc = mosquitto_connect_async(handle_, hostBytes.constData(), port, keepAliveSeconds);
    if (rc != MOSQ_ERR_SUCCESS) {
        lose(errorText(rc));
        // No notifier exists yet to drain the queue, so deliverLater hands the disconnected event
        // out from the event loop rather than from inside this call.
        deliverLater();
        return;
    }
    // The descriptor is remembered so that later steps can compare it with mosquitto_socket and
    // treat any change as the library having closed the connection.
    socket_ = mosquitto_socket(handle_);
    readNotifier_ = new QSocketNotifier(socket_, QSocketNotifier::Read, this);
    QObject::connect(readNotifier_, &QSocketNotifier::activated, this, [this] { onReadable(); });
    writeNotifier_ = new QSocketNotifier(socket_, QSocketNotifier::Write, this);
    QObject::connect(writeNotifier_, &QSocketNotifier::activated, this, [this] { onWritable(); });
    // Keep-alive pings and the client's own time-outs; a second is fine enough for a 30 s period.
    tickTimer_ = new QTimer(this);
    tickTimer_->setInterval(1000);
    QObject::connect(tickTimer_, &QTimer::timeout, this, [this] { onTick(); });
    tickTimer_->start();
    // The write notifier stays enabled only while something waits to be sent, so an idle
    // connection is not woken for every writable socket.
    updateWriteInterest();
}

void MosquittoClient::subscribe(const QString& topic, int qos)
{
    const QByteArray name = topic.toUtf8();
    checkRequest(mosquitto_subscribe(handle_, nullptr, name.constData(), qos), "subscribe");
}

void MosquittoClient::unsubscribe(const QString& topic)
{
    const QByteArray name = topic.toUtf8();
    checkRequest(mosquitto_unsubscribe(handle_, nullptr, name.constData()), "unsubscribe");
}

void MosquittoClient::publish(const QString& topic, const QByteArray& payload, int qos, bool retain)
{
    const QByteArray name = topic.toUtf8();
    checkRequest(mosquitto_publish(handle_, nullptr, name.constData(), static_cast<int>(payload.size()),
                     payload.constData(), qos, retain),
        "publish");
}

void MosquittoClient::disconnect()
{
    if (state_ == State::Connecting || state_ == State::Connected) {
        mosquitto_disconnect(handle_); // best effort: the broker may be gone or frozen
    }
    // Once the state is Closed, post drops new events, and clearing pending_ discards those
    // already queued, so the owner hears nothing more.
    state_ = State::Closed;
    pending_.clear();
    stopWatching();
}

// Requests made by the owner: libmosquitto may have queued bytes or found the socket gone.
void MosquittoClient::checkRequest(int rc, const char* what)
{
    // A request while not connected throws first, whatever the library returned.
    if (state_ != State::Connected) {
        throw std::runtime_error(std::string(what) + ": not connected");
    }
    // A request can make the library write at once, find the socket broken and close it; a changed
    // descriptor after a successful call counts as a loss.
    if (rc == MOSQ_ERR_SUCCESS && mosquitto_socket(handle_) != socket_) {
        lose(QStringLiteral("connection closed"));
    }
    updateWriteInterest();
    // deliverLater, not deliver, because the owner is still inside its request. The failure is
    // thrown only after write interest and delivery are settled.
    deliverLater();
    if (rc != MOSQ_ERR_SUCCESS) {
        throw std::runtime_error(std::string(what) + ": " + mosquitto_strerror(rc));
    }
}

void MosquittoClient::onReadable()
{
    // Only socket wake-ups are counted here, not timer ticks.
    ++wakeUps_;
    // Before CONNACK libmosquitto takes a dead socket for "try again" and would spin on it.
    if (state_ == State::Connecting && socketIsDead(true)) {
        lose(QStringLiteral("connection closed before the broker answered"));
        deliver();
        return;
    }
    afterCall(mosquitto_loop_read(handle_, 1));
}

void MosquittoClient::onWritable()
{
    ++wakeUps_;
    // Only a pending socket error is checked here; the peek for a closed peer is left to the read
    // path.
    if (state_ == State::Connecting && socketIsDead(false)) {
        lose(QStringLiteral("cannot reach the broker"));
        deliver();
        return;
    }
    // Only the read path advances the TLS handshake.
    afterCall(handshaking() ? mosquitto_loop_read(handle_, 1) : mosquitto_loop_write(handle_, 1));
}

void MosquittoClient::onTick()
{
    // The library's periodic step sends keep-alive pings and notices a silent broker, which comes
    // back as an error code and becomes a loss in afterCall.
    afterCall(mosquitto_loop_misc(handle_));
}

void MosquittoClient::afterCall(int rc)
{
    // Results are judged only while a connection is live. After lose or disconnect, later errors
    // are ignored, but queued events are still delivered.
    if (state_ == State::Connecting || state_ == State::Connected) {
        if (rc != MOSQ_ERR_SUCCESS) {
            lose(errorText(rc));
        } else if (mosquitto_socket(handle_) != socket_) {
            lose(QStringLiteral("connection closed"));
        }
    }
    updateWriteInterest();
    deliver();
}

bool MosquittoClient::socketIsDead(bool peek) const
{
    // Dead means an error on the descriptor or, when peek is true, a closed peer, both as
    // socket_probe reports them.
    return socket_probe::hasError(socket_) || (peek && socket_probe::peerClosed(socket_));
}

bool MosquittoClient::handshaking() const
{
    const auto* ssl = static_cast<const SSL*>(mosquitto_ssl_get(handle_));
    // SSL_is_init_finished returns 0 while the handshake runs; a connection without TLS has no SSL
    // object and never counts as handshaking.
    return ssl != nullptr && SSL_is_init_finished(ssl) == 0;
}

void MosquittoClient::updateWriteInterest()
{
    // A null notifier means watching has stopped, and there is nothing to update.
    if (writeNotifier_ == nullptr || (state_ != State::Connecting && state_ != State::Connected)) {
        return;
    }
    // During the handshake libmosquitto's own flag stays set; OpenSSL knows what it waits for.
    const auto* ssl = static_cast<const SSL*>(mosquitto_ssl_get(handle_));
    const bool wantWrite = handshaking() ? SSL_want_write(ssl) != 0 : mosquitto_want_write(handle_);
    writeNotifier_->setEnabled(wantWrite);
}

void MosquittoClient::lose(const QString& reason)
{
    // Only the first loss counts, so the owner gets at most one disconnected event per client.
    if (state_ != State::Connecting && state_ != State::Connected) {
        return;
    }
    const bool wasConnected = state_ == State::Connected;
    state_ = State::Lost;
    stopWatching();
    post([this, wasConnected, reason] {
        // disconnectedCleared_ is read at delivery time, so clearDisconnectedEvent also silences a
        // loss that is already queued.
        if (!disconnectedCleared_ && events_.disconnected) {
            events_.disconnected(wasConnected, reason);
        }
    });
}

void MosquittoClient::stopWatching()
{
    // A disabled notifier no longer watches the descriptor, which libmosquitto may close at once.
    for (QSocketNotifier* notifier : { readNotifier_, writeNotifier_ }) {
        if (notifier != nullptr) {
            notifier->setEnabled(false);
            notifier->deleteLater();
        }
    }
    if (tickTimer_ != nullptr) {
        tickTimer_->stop();
        tickTimer_->deleteLater();
    }
    // With the pointers null, a second call, such as the one from the destructor after lose, does
    // nothing, and updateWriteInterest returns early.
    readNotifier_ = nullptr;
    writeNotifier_ = nullptr;
    tickTimer_ = nullptr;
}

void MosquittoClient::post(std::function<void()> event)
{
    // Lost still queues events, so the disconnected event that lose posts after its state change
    // is kept.
    if (state_ != State::Closed) {
        pending_.push_back(std::move(event));
    }
}

void MosquittoClient::deliverLater()
{
    // deliveryQueued_ keeps at most one queued delivery waiting, however many requests post events
    // before the loop runs.
    if (!deliveryQueued_ && !pending_.empty()) {
        deliveryQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // The flag is reset before delivering so that an owner calling back in from an
                // event can schedule the next delivery.
                deliveryQueued_ = false;
                deliver();
            },
            Qt::QueuedConnection);
    }
}

// Each event may make the owner disconnect this client, which drops the rest.
void MosquittoClient::deliver()
{
    // Each event is popped before it runs. An event that disconnects, and so clears pending_, ends
    // the loop; one that posts more extends it.
    while (!pending_.empty()) {
        std::function<void()> event = std::move(pending_.front());
        pending_.pop_front();
        event();
    }
}

void MosquittoClient::onConnectCallback(mosquitto*, void* self, int rc)
{
    MosquittoClient* client = clientOf(self);
    // A CONNACK arriving after lose or disconnect is ignored.
    if (client->state_ != State::Connecting) {
        return;
    }
    if (rc != 0) {
        // The state is still Connecting, so lose reports the refusal with wasConnected false.
        client->lose(QStringLiteral("connection refused: ") + QString::fromUtf8(mosquitto_connack_string(rc)));
        return;
    }
    client->state_ = State::Connected;
    client->post([client] {
        if (client->events_.connected) {
            client->events_.connected();
        }
    });
}

void MosquittoClient::onDisconnectCallback(mosquitto*, void* self, int rc)
{
    // lose does nothing when the client is already Lost or Closed, as it is after its own
    // disconnect().
    clientOf(self)->lose(rc == MOSQ_ERR_SUCCESS ? QStringLiteral("disconnected") : errorText(rc));
}

void MosquittoClient::onMessageCallback(mosquitto*, void* self, const mosquitto_message* message)
{
    MosquittoClient* client = clientOf(self);
    // The payload is copied because the event runs after this callback has returned.
    QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    client->post([client, payload = std::move(payload)] {
        if (client->events_.message) {
            client->events_.message(payload);
        }
    });
}

// Message ids and granted QoS are ignored; every SUBACK posts the same event.
void MosquittoClient::onSubscribeCallback(mosquitto*, void* self, int, int, const int*)
{
    MosquittoClient* client = clientOf(self);
    client->post([client] {
        if (client->events_.subscribed) {
            client->events_.subscribed();
        }
    });
}

void MosquittoClient::onPublishCallback(mosquitto*, void* self, int)
{
    MosquittoClient* client = clientOf(self);
    client->post([client] {
        if (client->events_.published) {
            client->events_.published();
        }
    });
}

void MosquittoClient::onLogCallback(mosquitto*, void* self, int level, const char* text)
{
    // The pong event depends on the library writing its debug lines; anything else returns without
    // queuing.
    if (level != MOSQ_LOG_DEBUG || !isPingResponse(text)) {
        return;
    }
    MosquittoClient* client = clientOf(self);
    client->post([client] {
        if (client->events_.pong) {
            client->events_.pong();
        }
    });
}

} // namespace vexora
