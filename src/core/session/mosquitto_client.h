#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>

struct mosquitto;
struct mosquitto_message;
class QSocketNotifier;
class QTimer;
using SSL_CTX = struct ssl_ctx_st;

namespace vexora {

// One libmosquitto client object, used for one connection, driven on the Qt event loop of its
// thread through its socket: no thread of its own and no busy waiting. Events are handed out
// from the event loop only, never from inside a call into this class, so a receiver may call
// back into it freely. Dispose of it with deleteLater(): it may be inside one of its handlers.
class MosquittoClient final : public QObject {
public:
    struct Events {
        std::function<void()> connected;
        // A failed attempt (wasConnected false) or the loss of an established connection.
        std::function<void(bool wasConnected, const QString& reason)> disconnected;
        std::function<void(const QByteArray& payload)> message;
        std::function<void()> subscribed;
        std::function<void()> published;
        std::function<void()> pong;
    };

    // Throws std::runtime_error. `tls` must outlive the connection; libmosquitto holds a reference.
    MosquittoClient(const QString& clientIdentifier, SSL_CTX* tls, Events events);
    ~MosquittoClient() override;
    MosquittoClient(const MosquittoClient&) = delete;
    MosquittoClient& operator=(const MosquittoClient&) = delete;

    // MQTT 3.1 with a clean session, no will and no credentials. A failure arrives as the
    // disconnected event.
    void connectAsync(const QString& host, int port, int keepAliveSeconds);
    [[nodiscard]] bool isConnected() const { return state_ == State::Connected; }
    // These throw std::runtime_error when libmosquitto refuses the request.
    void subscribe(const QString& topic, int qos);
    void unsubscribe(const QString& topic);
    void publish(const QString& topic, const QByteArray& payload, int qos, bool retain);
    // The loss of the connection will not be reported any more.
    void clearDisconnectedEvent() { disconnectedCleared_ = true; }
    // Ends the connection without any further event.
    void disconnect();
    // Times the socket woke the client up: a measure of how quiet the client is.
    [[nodiscard]] quint64 wakeUps() const { return wakeUps_; }

private:
    enum class State { Idle, Connecting, Connected, Lost, Closed };

    static void onConnectCallback(mosquitto*, void* self, int rc);
    static void onDisconnectCallback(mosquitto*, void* self, int rc);
    static void onMessageCallback(mosquitto*, void* self, const mosquitto_message* message);
    static void onSubscribeCallback(mosquitto*, void* self, int mid, int count, const int* grantedQos);
    static void onPublishCallback(mosquitto*, void* self, int mid);
    static void onLogCallback(mosquitto*, void* self, int level, const char* text);

    void onReadable();
    void onWritable();
    void onTick();
    void afterCall(int rc);
    void checkRequest(int rc, const char* what);
    [[nodiscard]] bool socketIsDead(bool peek) const;
    [[nodiscard]] bool handshaking() const;
    void updateWriteInterest();
    void lose(const QString& reason);
    void stopWatching();
    void post(std::function<void()> event);
    void deliverLater();
    void deliver();

    mosquitto* handle_ = nullptr;
    Events events_;
    State state_ = State::Idle;
    bool disconnectedCleared_ = false;
    bool deliveryQueued_ = false;
    int socket_ = -1;
    // Children of this object: stopping may happen inside one of their own signals.
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QTimer* tickTimer_ = nullptr;
    std::deque<std::function<void()>> pending_;
    quint64 wakeUps_ = 0;
};

} // namespace vexora
