#include "support/mqtt_test_peer.h"

#include "support/mosquitto_broker.h"

#include <mosquitto.h>

#include <chrono>
#include <stdexcept>
#include <string>

namespace vexora::test {

namespace {

constexpr auto patience = std::chrono::seconds(10);

void check(int rc, const char* what)
{
    if (rc != MOSQ_ERR_SUCCESS) {
        throw std::runtime_error(std::string("test peer: ") + what + ": " + mosquitto_strerror(rc));
    }
}

MqttTestPeer* peerOf(void* self)
{
    return static_cast<MqttTestPeer*>(self);
}

} // namespace

MqttTestPeer::MqttTestPeer(const MosquittoBroker& broker, const QString& clientIdentifier)
{
    mosquitto_lib_init();
    handle_ = mosquitto_new(clientIdentifier.toUtf8().constData(), true, this);
    if (handle_ == nullptr) {
        throw std::runtime_error("test peer: cannot create a client");
    }
    mosquitto_int_option(handle_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(handle_, &MqttTestPeer::onConnect);
    mosquitto_subscribe_callback_set(handle_, &MqttTestPeer::onSubscribe);
    mosquitto_publish_callback_set(handle_, &MqttTestPeer::onPublish);
    mosquitto_message_callback_set(handle_, &MqttTestPeer::onMessage);
    try {
        check(mosquitto_tls_set(handle_, broker.filePath(QStringLiteral("ca.crt")).toUtf8().constData(), nullptr,
                  broker.filePath(QStringLiteral("peer.crt")).toUtf8().constData(),
                  broker.filePath(QStringLiteral("peer.key")).toUtf8().constData(), nullptr),
            "TLS files");
        check(mosquitto_connect(handle_, broker.host().toUtf8().constData(), broker.port(), 30), "connect");
        check(mosquitto_loop_start(handle_), "network thread");
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, patience, [this] { return connectResult_ >= 0; }) || connectResult_ != 0) {
            throw std::runtime_error("test peer: the broker did not accept the connection");
        }
    } catch (...) {
        mosquitto_loop_stop(handle_, true);
        mosquitto_destroy(handle_);
        throw;
    }
}

MqttTestPeer::~MqttTestPeer()
{
    mosquitto_disconnect(handle_);
    mosquitto_loop_stop(handle_, true);
    mosquitto_destroy(handle_);
}

void MqttTestPeer::subscribe(const QString& topic, int qos)
{
    int mid = 0;
    check(mosquitto_subscribe(handle_, &mid, topic.toUtf8().constData(), qos), "subscribe");
    waitFor(mid, "subscription");
}

void MqttTestPeer::publish(const QString& topic, const QByteArray& payload, int qos)
{
    int mid = 0;
    check(mosquitto_publish(handle_, &mid, topic.toUtf8().constData(), static_cast<int>(payload.size()),
              payload.constData(), qos, false),
        "publish");
    waitFor(mid, "publication");
}

QList<QByteArray> MqttTestPeer::received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

bool MqttTestPeer::waitForReceived(int count, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(
        lock, std::chrono::milliseconds(timeoutMs), [this, count] { return received_.size() >= count; });
}

void MqttTestPeer::waitFor(int mid, const char* what)
{
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, patience, [this, mid] { return acknowledged_.contains(mid); })) {
        throw std::runtime_error(std::string("test peer: no acknowledgement of the ") + what);
    }
    acknowledged_.removeOne(mid);
}

void MqttTestPeer::acknowledge(int mid)
{
    {
        std::lock_guard lock(mutex_);
        acknowledged_.append(mid);
    }
    changed_.notify_all();
}

void MqttTestPeer::onConnect(mosquitto*, void* self, int rc)
{
    MqttTestPeer* peer = peerOf(self);
    {
        std::lock_guard lock(peer->mutex_);
        peer->connectResult_ = rc;
    }
    peer->changed_.notify_all();
}

void MqttTestPeer::onSubscribe(mosquitto*, void* self, int mid, int, const int*)
{
    peerOf(self)->acknowledge(mid);
}

void MqttTestPeer::onPublish(mosquitto*, void* self, int mid)
{
    peerOf(self)->acknowledge(mid);
}

void MqttTestPeer::onMessage(mosquitto*, void* self, const mosquitto_message* message)
{
    MqttTestPeer* peer = peerOf(self);
    {
        std::lock_guard lock(peer->mutex_);
        peer->received_.append(QByteArray(static_cast<const char*>(message->payload), message->payloadlen));
    }
    peer->changed_.notify_all();
}

} // namespace vexora::test
