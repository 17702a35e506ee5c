#pragma once

#include "model/contact.h"
#include "model/conversation.h"
#include "pairing/credential_models.h"
#include "session/connection_info.h"
#include "session/mqtt_link.h"
#include "session/packet.h"
#include "util/clock.h"
#include "util/installed.h"
#include "util/retry.h"

#include <QList>
#include <QObject>

#include <memory>
#include <optional>

namespace vexora {

class OutgoingDelivery;
class PacketProcessor;
class RequestMaker;

// The session with the phone: receives the pairing's results, owns the link, unseals and
// dispatches incoming packets, publishes outgoing ones, keeps the roster, and reports where the
// session stands on the lifecycle and peer-status streams.
class MasterController final : public QObject, public LinkListener, public Installable<MasterController> {
    Q_OBJECT
public:
    enum LifeCycle : int {
        RequestingQR = 0,
        QRReceived = 1,
        Connecting = 2,
        AwaitingInitialData = 3,
        Ready = 4,
        Disconnected = 5,
        UpdateRequired = 6,
    };

    MasterController(Scheduler& scheduler, MqttLinkFactory linkFactory, QObject* parent = nullptr);
    ~MasterController() override;

    // --- Fields of the session ---
    bool awaitingInitialData = false;
    // Named after the broker client it usually holds; any MqttLink (a test's fake too) fits.
    std::unique_ptr<MqttLink> mqttManager;
    std::optional<QString> userTopic;
    ApiAccessInfo accessInfo;
    std::optional<CommunicationKey> communicationKey;
    qint64 lastReceiveTime = 0;
    std::optional<VXTLSInfo> tlsInfo;
    ConversationPtr currentConversation;
    QList<Contact> contacts;

    [[nodiscard]] RequestMaker& requestMaker() { return *requestMaker_; }
    [[nodiscard]] Scheduler& scheduler() { return scheduler_; }
    [[nodiscard]] const PacketBox* packetBox() const { return packetBox_.get(); }
    [[nodiscard]] int peerStatusListeners() const { return peerStatusListeners_; }
    [[nodiscard]] bool contactsTimerActive() const { return contactsTimer_.isActive(); }
    [[nodiscard]] bool peerCheckTimerActive() const { return peerCheckTimer_.isActive(); }
    // The randomness of message back-off; tests fix it.
    [[nodiscard]] const RandomUnit& randomUnit() const { return randomUnit_; }
    void setRandomUnit(RandomUnit random) { randomUnit_ = std::move(random); }

    // --- Pairing ---
    void onRequestingQR();
    void onReceivingQR(const ApiAccessInfo& info);
    void onForceUpdate();
    // Throws std::logic_error("Not implemented") when a link already exists (the text is fixed).
    void activate(const MQTTConnectionInfo& connectionInfo, const std::optional<CommunicationKey>& key);

    // --- The link ---
    void onMQTTSuccessFullyConnected() override;
    void onMQTTDisconnected() override;
    void onReceive(const MQTTMessage& message) override;
    void sendPacket(const QByteArray& packet);

    // --- The screens ---
    void checkPeerConnectionStatus();
    void closeConnection();
    // Logout, after closeConnection: the pairing's secrets (the box's shared secret, the
    // CommunicationKey, the pairing API's answer, the TLS material) are overwritten and dropped,
    // and the roster and the topic are forgotten, so that nothing of the old pairing stays in
    // memory or reaches the next one.
    void forgetPairing();
    [[nodiscard]] QList<Contact> findContact(const QString& query) const;

signals:
    void lifeCycleStream(int value);
    void peerStatusStream(int value);

protected:
    void connectNotify(const QMetaMethod& signal) override;
    void disconnectNotify(const QMetaMethod& signal) override;

private:
    friend class Installable<MasterController>;
    static std::unique_ptr<MasterController> makeInert();

    void emitLifeCycle(int value);
    void emitPeerStatus(int value);
    void checkSilence();
    void onConversationListChanged();

    Scheduler& scheduler_;
    MqttLinkFactory linkFactory_;
    std::unique_ptr<PacketProcessor> packetProcessor_;
    std::unique_ptr<RequestMaker> requestMaker_;
    std::unique_ptr<OutgoingDelivery> outgoingDelivery_;
    std::unique_ptr<PacketBox> packetBox_;
    ScopedTimer contactsTimer_;
    ScopedTimer peerCheckTimer_;
    RandomUnit randomUnit_;
    // Kept as connections come and go: every received packet asks for it.
    int peerStatusListeners_ = 0;
};

} // namespace vexora
