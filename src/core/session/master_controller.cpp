/*
 * Drives the session with the phone. Pairing callbacks announce lifecycle states. activate stores
 * the key and topic, builds a ConnectionInfo and creates the link through the factory. The link's
 * callbacks start the roster and silence timers and feed each payload through packet::open into
 * the PacketProcessor. Lifecycle and peer-status values go through emitLater instead of being
 * emitted directly. peerStatusListeners_ tracks connections so that statuses are queued only when
 * something listens. closeConnection and then forgetPairing end a session.
 */
#include "session/master_controller.h"

#include "session/mqtt_manager.h"
#include "session/outgoing_delivery.h"
#include "session/packet_processor.h"
#include "session/request_maker.h"
#include "util/emit_later.h"
#include "util/log.h"
#include "util/secrets.h"

#include <QDebug>
#include <QMetaMethod>

#include <algorithm>
#include <stdexcept>

namespace vexora {

namespace {

using namespace std::chrono_literals;

// The roster is asked for again every 30 s while connected.
constexpr Millis rosterInterval = 30s;
// Silence is checked every 3 s; the peer counts as silent after more than 30,000 ms without any
// packet.
constexpr Millis silenceCheckInterval = 3s;
constexpr qint64 silenceLimitMs = 30'000;
// The MQTT client identifier is the first 22 characters of verifyKey; a shorter key is used whole.
constexpr qsizetype clientIdentifierLength = 22;
// What activate() throws when a link is already active; the text is fixed (tests read it word for word).
constexpr const char* linkAlreadyActiveError = "Not implemented";

} // namespace

MasterController::MasterController(Scheduler& scheduler, MqttLinkFactory linkFactory, QObject* parent)
    : QObject(parent)
    , scheduler_(scheduler)
    , linkFactory_(std::move(linkFactory))
    , packetProcessor_(std::make_unique<PacketProcessor>(*this))
    , requestMaker_(std::make_unique<RequestMaker>(*this))
    , outgoingDelivery_(std::make_unique<OutgoingDelivery>(*this))
    , randomUnit_(defaultRandomUnit())
{
    // After a conversation action the keyboard goes back to the composer.
    connect(requestMaker_.get(), &RequestMaker::conversationActionSent, this,
        [](Conversation& conversation) { conversation.setTextFieldFocus(); });
    connect(&Conversation::registry(), &ConversationRegistry::convStream, this,
        &MasterController::onConversationListChanged);
}

MasterController::~MasterController() = default;

// The scheduler is static so the reference stays valid for the controller's life, and the empty
// factory makes activate() log and stop instead of connecting.
std::unique_ptr<MasterController> MasterController::makeInert()
{
    qCInfo(lcSession, "MasterController used before it was installed");
    static ManualScheduler stillTime;
    return std::make_unique<MasterController>(stillTime, MqttLinkFactory {});
}

void MasterController::connectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&MasterController::peerStatusStream)) {
        ++peerStatusListeners_;
    }
}

void MasterController::disconnectNotify(const QMetaMethod& signal)
{
    if (signal == QMetaMethod::fromSignal(&MasterController::peerStatusStream)) {
        // The count is clamped at zero. An invalid signal means every connection was dropped at
        // once, so the count is rebuilt from receivers().
        peerStatusListeners_ = std::max(0, peerStatusListeners_ - 1);
    } else if (!signal.isValid()) {
        // Everything was disconnected at once.
        peerStatusListeners_ = receivers(SIGNAL(peerStatusStream(int)));
    }
}

void MasterController::onRequestingQR()
{
    emitLifeCycle(RequestingQR);
}

void MasterController::onReceivingQR(const ApiAccessInfo& info)
{
    accessInfo = info;
    emitLifeCycle(QRReceived);
}

void MasterController::onForceUpdate()
{
    emitLifeCycle(UpdateRequired);
}

void MasterController::activate(const MQTTConnectionInfo& connectionInfo, const std::optional<CommunicationKey>& key)
{
    // An unusable key throws here, before the session reports that it is connecting.
    auto packetBox = key ? std::make_unique<PacketBox>(*key) : nullptr;
    // This makes the first successful connection ask for initial data; onConversationListChanged
    // clears it once conversations exist.
    awaitingInitialData = true;
    emitLifeCycle(Connecting);

    userTopic = connectionInfo.userTopic;
    communicationKey = key;
    packetBox_ = std::move(packetBox);

    ConnectionInfo info;
    // The decoded client certificate serves as both the presented chain and the trust list; a
    // missing one gives empty bytes for both.
    const QByteArray certificates
        = QByteArray::fromBase64(connectionInfo.clientCertificate.value_or(QString()).toLatin1());
    info.trustedCertificates = certificates;
    info.certificateChain = certificates;
    info.privateKey = connectionInfo.privateKey.toLatin1();
    tlsInfo = VXTLSInfo { info.certificateChain, info.privateKey, info.trustedCertificates };

    // Only the first server is used; with none, the host stays empty and the port stays 0.
    if (!connectionInfo.mqttServers.isEmpty()) {
        const MQTTServerInfo& server = connectionInfo.mqttServers.first();
        info.host = server.host.value_or(QString());
        info.port = server.port.value_or(0);
    }
    info.clientIdentifier = accessInfo.verifyKey.value_or(QString()).left(clientIdentifierLength);
    info.userTopic = connectionInfo.userTopic.value_or(QString());
    info.auxTopic = connectionInfo.auxTopic.value_or(QString());

    if (mqttManager) {
        throw std::logic_error(linkAlreadyActiveError);
    }
    // Without a factory, all stored state is kept but no link is made.
    if (!linkFactory_) {
        qCInfo(lcSession).noquote() << u"No broker link in this build"_qs;
        return;
    }
    mqttManager = linkFactory_(info, *this, scheduler_);
    mqttManager->connect();
}

void MasterController::onMQTTSuccessFullyConnected()
{
    // The flag picks the state: after activate it is AwaitingInitialData plus an initial-data
    // request, while a reconnect after the data arrived goes straight to Ready.
    if (awaitingInitialData) {
        emitLifeCycle(AwaitingInitialData);
        requestMaker_->requestInitialData();
    } else {
        emitLifeCycle(Ready);
    }
    requestMaker_->requestContacts();
    contactsTimer_.startPeriodic(scheduler_, rosterInterval, [this] { requestMaker_->requestContacts(); });
    peerCheckTimer_.startPeriodic(scheduler_, silenceCheckInterval, [this] { checkSilence(); });
}

void MasterController::onMQTTDisconnected()
{
    emitLifeCycle(Disconnected);
}

void MasterController::onReceive(const MQTTMessage& message)
{
    // The time is stamped before opening, so even a packet that fails to open keeps checkSilence
    // quiet.
    lastReceiveTime = scheduler_.nowMs();
    if (peerStatusListeners() > 0) {
        emitPeerStatus(1);
    }
    // Errors from opening or processing are logged and the packet is dropped, so one bad packet
    // does not escape the link's receive callback.
    try {
        packetProcessor_->processPacket(packet::open(message.payload, packetBox_.get()));
    } catch (const std::exception& error) {
        qCInfo(lcSession).noquote() << u"Dropped a packet from the phone: "_qs + QString::fromUtf8(error.what());
    }
}

void MasterController::sendPacket(const QByteArray& packet)
{
    // Without a link or a topic, the packet is dropped without notice.
    if (mqttManager && userTopic) {
        mqttManager->send(packet, *userTopic);
    }
}

void MasterController::checkPeerConnectionStatus()
{
    requestMaker_->requestContacts();
    if (peerStatusListeners() > 0) {
        emitPeerStatus(0);
    }
}

void MasterController::closeConnection()
{
    // Their ticks would ask a phone that is no longer ours, and report it silent.
    contactsTimer_.stop();
    peerCheckTimer_.stop();
    if (!mqttManager) {
        return;
    }
    // The topic is unsubscribed before shutdown, and resetting the link lets a later activate()
    // create a new one.
    mqttManager->unsubscribeTopic();
    mqttManager->shutdown();
    mqttManager.reset();
}

void MasterController::forgetPairing()
{
    packetBox_.reset(); // overwrites the shared secret
    if (communicationKey) {
        secrets::wipe(communicationKey->privateKey);
        secrets::wipe(communicationKey->publicKey);
        communicationKey.reset();
    }
    secrets::wipe(accessInfo.accessToken);
    secrets::wipe(accessInfo.qr);
    secrets::wipe(accessInfo.verifyKey);
    accessInfo = ApiAccessInfo {};
    if (tlsInfo) {
        secrets::wipe(tlsInfo->privateKey);
        secrets::wipe(tlsInfo->certificateChain);
        secrets::wipe(tlsInfo->trustedCertificates);
        tlsInfo.reset();
    }
    userTopic.reset();
    contacts.clear();
    lastReceiveTime = 0;
}

QList<Contact> MasterController::findContact(const QString& query) const
{
    // An empty query returns the whole roster; otherwise matching is a case-insensitive substring
    // test, for example "ann" matches "Joanna".
    if (query.isEmpty()) {
        return contacts;
    }
    const QString needle = query.toLower();
    QList<Contact> found;
    for (const Contact& contact : contacts) {
        if (contact.name.toLower().contains(needle)) {
            found.append(contact);
        }
    }
    return found;
}

void MasterController::emitLifeCycle(int value)
{
    emitLater(this, [this, value] { emit lifeCycleStream(value); });
}

void MasterController::emitPeerStatus(int value)
{
    emitLater(this, [this, value] { emit peerStatusStream(value); });
}

void MasterController::checkSilence()
{
    // With the last packet at 10,000 ms, a check at 40,000 returns because 30,000 is not above the
    // limit; a check at 40,001 asks for contacts and reports status 0.
    if (scheduler_.nowMs() - lastReceiveTime <= silenceLimitMs) {
        return;
    }
    requestMaker_->requestContacts();
    if (peerStatusListeners() > 0) {
        emitPeerStatus(0);
    }
}

void MasterController::onConversationListChanged()
{
    // Ready is reported only once, on the first change that finds at least one conversation while
    // initial data is awaited.
    if (awaitingInitialData && !Conversation::all().isEmpty()) {
        awaitingInitialData = false;
        emitLifeCycle(Ready);
    }
}

} // namespace vexora
