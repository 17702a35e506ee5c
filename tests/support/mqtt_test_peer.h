#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <mutex>

struct mosquitto;
struct mosquitto_message;

namespace vexora::test {

class MosquittoBroker;

// The other side of the broker in tests: a plain libmosquitto client (MQTT 3.1.1, its own network
// thread, the broker's "peer" certificate files) that publishes and collects what it receives.
// Each call waits for the broker's acknowledgement and throws std::runtime_error on failure.
class MqttTestPeer {
public:
    MqttTestPeer(const MosquittoBroker& broker, const QString& clientIdentifier);
    ~MqttTestPeer();
    MqttTestPeer(const MqttTestPeer&) = delete;
    MqttTestPeer& operator=(const MqttTestPeer&) = delete;

    void subscribe(const QString& topic, int qos = 2);
    // Returns once the broker has taken the message over (PUBACK/PUBCOMP; at once for QoS 0).
    void publish(const QString& topic, const QByteArray& payload, int qos = 2);
    // Payloads received so far, in arrival order.
    [[nodiscard]] QList<QByteArray> received() const;
    bool waitForReceived(int count, int timeoutMs) const;

private:
    static void onConnect(mosquitto*, void* self, int rc);
    static void onSubscribe(mosquitto*, void* self, int mid, int count, const int* granted);
    static void onPublish(mosquitto*, void* self, int mid);
    static void onMessage(mosquitto*, void* self, const mosquitto_message* message);
    void waitFor(int mid, const char* what);
    void acknowledge(int mid);

    mosquitto* handle_ = nullptr;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    int connectResult_ = -1;
    QList<int> acknowledged_;
    QList<QByteArray> received_;
};

} // namespace vexora::test
