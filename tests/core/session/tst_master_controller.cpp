#include "fakes/log_capture.h"
#include "fakes/session_fixture.h"

#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace vexora;
using namespace vexora::test;
using namespace std::chrono_literals;

namespace {

QList<int> values(const QSignalSpy& spy)
{
    QList<int> result;
    for (const auto& arguments : spy) {
        result.append(arguments.first().toInt());
    }
    return result;
}

QList<quint8> types(const QList<SessionFixture::Sent>& sent)
{
    QList<quint8> result;
    for (const auto& packet : sent) {
        result.append(packet.type);
    }
    return result;
}

// How a packet from the phone reaches the session.
enum class Arrival { Unsealed, IntoSealedSession, SealedByPhone };

MQTTConnectionInfo pairingAnswer(const QString& userTopic)
{
    MQTTConnectionInfo info;
    info.privateKey = u"-----BEGIN PRIVATE KEY-----\r\nAAAA\r\n-----END PRIVATE KEY-----"_qs;
    info.clientCertificate = QString::fromLatin1(QByteArrayLiteral("CLIENT+CA PEM").toBase64());
    info.userTopic = userTopic;
    info.auxTopic = u"aux"_qs;
    info.mqttServers = { MQTTServerInfo { u"broker.local"_qs, 8883 }, MQTTServerInfo { u"other"_qs, 1 } };
    return info;
}

} // namespace

Q_DECLARE_METATYPE(Arrival)

class TestMasterController : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;
    MasterController& controller() { return *session_->controller; }

private slots:
    void init() { session_ = std::make_unique<SessionFixture>(); }
    void cleanup() { session_.reset(); }

    void pairingStepsAreReported()
    {
        QSignalSpy lifecycle(&controller(), &MasterController::lifeCycleStream);
        controller().onRequestingQR();
        ApiAccessInfo access;
        access.verifyKey = u"0123456789abcdef0123456789abcdef"_qs;
        controller().onReceivingQR(access);
        controller().onForceUpdate();
        QCOMPARE(lifecycle.count(), 0); // delivered after the step
        QCoreApplication::processEvents();
        QCOMPARE(values(lifecycle), (QList<int> { 0, 1, 6 }));
        QCOMPARE(controller().accessInfo.verifyKey, access.verifyKey);
    }

    void activateBuildsTheLinkParameters()
    {
        ApiAccessInfo access;
        access.verifyKey = u"0123456789abcdef0123456789abcdef"_qs;
        controller().onReceivingQR(access);
        controller().activate(pairingAnswer(u"user"_qs), std::nullopt);

        FakeLink* link = session_->links.last;
        QVERIFY(link);
        QCOMPARE(link->connects, 1);
        QCOMPARE(link->info.trustedCertificates, QByteArrayLiteral("CLIENT+CA PEM"));
        QCOMPARE(link->info.certificateChain, QByteArrayLiteral("CLIENT+CA PEM"));
        QVERIFY(link->info.privateKey.startsWith("-----BEGIN PRIVATE KEY-----\r\n"));
        QCOMPARE(link->info.host, u"broker.local"_qs);
        QCOMPARE(link->info.port, 8883);
        QCOMPARE(link->info.clientIdentifier, u"0123456789abcdef012345"_qs);
        QCOMPARE(link->info.userTopic, u"user"_qs);
        QCOMPARE(link->info.auxTopic, u"aux"_qs);
        QVERIFY(controller().tlsInfo);
        QCOMPARE(controller().tlsInfo->privateKey, link->info.privateKey);
        QVERIFY(controller().awaitingInitialData);
        QVERIFY(!controller().packetBox());
    }

    void secondActivateFailsAfterTakingEffect()
    {
        controller().activate(pairingAnswer(u"first"_qs), std::nullopt);
        QCoreApplication::processEvents();
        QSignalSpy lifecycle(&controller(), &MasterController::lifeCycleStream);
        QByteArray key(32, '\x01');
        try {
            controller().activate(pairingAnswer(u"second"_qs), CommunicationKey { key, QByteArray(32, '\x09') });
            QFAIL("a second activate must fail");
        } catch (const std::logic_error& error) {
            QCOMPARE(QString::fromUtf8(error.what()), u"Not implemented"_qs);
        }
        QCOMPARE(session_->links.made, 1);
        QCOMPARE(controller().userTopic, std::optional<QString>(u"second"_qs));
        QVERIFY(controller().communicationKey);
        QCoreApplication::processEvents();
        QCOMPARE(values(lifecycle), QList<int> { 2 });
    }

    void connectingAsksForDataAndStartsTheTimers()
    {
        QSignalSpy lifecycle(&controller(), &MasterController::lifeCycleStream);
        QSignalSpy peer(&controller(), &MasterController::peerStatusStream);
        session_->activateUnsealed(SessionFixture::Link::Connecting);
        QCOMPARE(types(session_->sent()), QList<quint8> {}); // nothing goes out before the broker accepts
        session_->link().acceptConnection();
        QCOMPARE(types(session_->sent()), (QList<quint8> { 6, 3 }));

        // Nothing received yet: the first silence check already finds more than 30 s.
        session_->clock.advance(3s);
        QCOMPARE(types(session_->sent()), (QList<quint8> { 6, 3, 3 }));
        QCoreApplication::processEvents();
        QCOMPARE(values(lifecycle), (QList<int> { 2, 3 }));
        QCOMPARE(values(peer), QList<int> { 0 });

        // A packet from the phone quiets the check and reports the phone present.
        session_->receive(2, ContactsList {});
        session_->links.last->published.clear();
        session_->clock.advance(26s);
        QCOMPARE(types(session_->sent()), QList<quint8> {});
        session_->clock.advance(1s); // 30 s after the connection: the roster timer
        QCOMPARE(types(session_->sent()), QList<quint8> { 3 });
        session_->clock.advance(3s); // exactly 30 s of silence is not yet too long
        QCOMPARE(types(session_->sent()), QList<quint8> { 3 });
        session_->clock.advance(3s);
        QCOMPARE(types(session_->sent()), (QList<quint8> { 3, 3 }));
        QCoreApplication::processEvents();
        QCOMPARE(values(peer), (QList<int> { 0, 1, 0 }));
    }

    void readyOnceConversationsArriveAndOnEveryLaterConnection()
    {
        QSignalSpy lifecycle(&controller(), &MasterController::lifeCycleStream);
        session_->activateUnsealed(SessionFixture::Link::Connecting);
        QCOMPARE(types(session_->sent()), QList<quint8> {}); // nothing goes out before the broker accepts
        session_->link().acceptConnection();
        InitialDataRespose initial;
        initial.add_groups()->set_groupid("g1");
        session_->receive(4, initial);
        QCoreApplication::processEvents();
        QVERIFY(!controller().awaitingInitialData);
        session_->link().loseConnection();
        session_->link().acceptConnection();
        QCoreApplication::processEvents();
        QCOMPARE(values(lifecycle), (QList<int> { 2, 3, 4, 5, 4 }));
        QCOMPARE(types(session_->sent()), (QList<quint8> { 6, 3, 3 }));
    }

    void peerStatusOnlyWhileSomebodyListens()
    {
        session_->activateUnsealed();
        session_->receive(2, ContactsList {});
        controller().checkPeerConnectionStatus();
        QCOMPARE(controller().lastReceiveTime, session_->clock.nowMs());
        {
            QSignalSpy peer(&controller(), &MasterController::peerStatusStream);
            QCoreApplication::processEvents();
            QCOMPARE(peer.count(), 0); // no replay
            QCOMPARE(controller().peerStatusListeners(), 1);
            controller().checkPeerConnectionStatus();
            QCoreApplication::processEvents();
            QCOMPARE(values(peer), QList<int> { 0 });
            QSignalSpy second(&controller(), &MasterController::peerStatusStream);
            QCOMPARE(controller().peerStatusListeners(), 2);
        }
        QCOMPARE(controller().peerStatusListeners(), 0); // the listeners are gone with their objects
        QObject listener;
        connect(&controller(), &MasterController::peerStatusStream, &listener, [] {});
        QCOMPARE(controller().peerStatusListeners(), 1);
        controller().disconnect(&listener);
        QCOMPARE(controller().peerStatusListeners(), 0);
    }

    void badPacketsAreDroppedWithOneLine_data()
    {
        QTest::addColumn<Arrival>("arrival");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("lines");

        const auto dropped = [](const char* reason) -> QString {
            return u"Dropped a packet from the phone: "_qs + QString::fromLatin1(reason);
        };
        QTest::newRow("too short") << Arrival::Unsealed << QByteArrayLiteral("\x06\x01")
                                   << QStringList { dropped("Packet too short to carry a type: 2 bytes") };
        QTest::newRow("does not parse") << Arrival::Unsealed << QByteArrayLiteral("\x06\x01\x01\x0a\x05")
                                        << QStringList { u"New Message Received"_qs,
                                               dropped("Could not parse NewMessage") };
        QTest::newRow("new message with nothing in it, no chat made")
            << Arrival::Unsealed << QByteArrayLiteral("\x06\x01\x01") << QStringList { u"New Message Received"_qs };
        QTest::newRow("unknown type 9") << Arrival::Unsealed << QByteArrayLiteral("\x06\x01\x09\x01\x02")
                                        << QStringList {};
        QTest::newRow("unknown type 0") << Arrival::Unsealed << QByteArrayLiteral("\x06\x01\x00") << QStringList {};
        QTest::newRow("sealed, shorter than nonce and authenticator")
            << Arrival::IntoSealedSession << QByteArray(39, '\x01')
            << QStringList { dropped("Sealed packet too short: 39 bytes") };

        NewMessage command;
        command.set_conversationid("g1-a-group-id-long-enough-for-a-sealed-size");
        command.set_isgroupmessage(true);
        QTest::newRow("unsealed packet while a key is set")
            << Arrival::IntoSealedSession
            << QByteArrayLiteral("\x06\x01\x01") + QByteArray::fromStdString(command.SerializeAsString())
            << QStringList { dropped("Sealed packet failed authentication") };
        QTest::newRow("sealed by the phone, empty inside")
            << Arrival::SealedByPhone << QByteArray()
            << QStringList { dropped("Packet too short to carry a type: 0 bytes") };
    }

    void badPacketsAreDroppedWithOneLine()
    {
        QFETCH(Arrival, arrival);
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, lines);
        if (arrival == Arrival::Unsealed) {
            session_->activateUnsealed();
        } else {
            session_->activateSealed();
        }
        if (arrival == Arrival::SealedByPhone) {
            payload = session_->sealAsPhone(payload);
        }
        LogCapture log;
        controller().onReceive(MQTTMessage { payload });
        QCOMPARE(log.lines(), lines);
        QVERIFY(Conversation::all().isEmpty());
        QCOMPARE(controller().lastReceiveTime, session_->clock.nowMs());
    }

    // A user silences one area with a logging rule; the session's lines follow only their own.
    void droppedPacketLineFollowsTheSessionArea_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<bool>("printed");
        QTest::newRow("session silenced") << u"vexora.session.info=false"_qs << false;
        QTest::newRow("another area silenced") << u"vexora.transfer.info=false"_qs << true;
    }

    void droppedPacketLineFollowsTheSessionArea()
    {
        QFETCH(QString, rule);
        QFETCH(bool, printed);
        session_->activateUnsealed();
        QLoggingCategory::setFilterRules(rule);
        const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
        LogCapture log;
        controller().onReceive(MQTTMessage { QByteArrayLiteral("\x06\x01") });
        QCOMPARE(
            log.contains(u"Dropped a packet from the phone: Packet too short to carry a type: 2 bytes"_qs), printed);
    }

    void closeConnectionEndsTheLink()
    {
        session_->activateUnsealed();
        controller().closeConnection();
        QCOMPARE(session_->links.calls, (QStringList { u"connect"_qs, u"unsubscribe"_qs, u"shutdown"_qs }));
        QVERIFY(!controller().mqttManager);
        controller().requestMaker().requestContacts(); // dropped silently
        controller().closeConnection();
        session_->activateUnsealed();
        QCOMPARE(session_->links.made, 2);
    }

    // Copies made before the logout share the memory of what the session held: they show that
    // the bytes themselves were overwritten, not just let go.
    void forgetPairingOverwritesTheSecretsAndTheRoster()
    {
        ApiAccessInfo access;
        access.accessToken = QString::fromLatin1("access-token-of-the-pairing"); // on the heap, as parsed
        access.verifyKey = u"0123456789abcdef0123456789abcdef"_qs;
        controller().onReceivingQR(access);
        controller().activate(
            pairingAnswer(u"user"_qs), CommunicationKey { QByteArray(32, '\x01'), QByteArray(32, '\x09') });
        controller().contacts = { vexora::Contact { 1, u"Alice"_qs, std::nullopt } };
        const QByteArray heldKey = controller().communicationKey->privateKey;
        const QByteArray heldTlsKey = controller().tlsInfo->privateKey;
        const QString heldToken = *controller().accessInfo.accessToken;
        QVERIFY(controller().packetBox());

        controller().closeConnection();
        controller().forgetPairing();

        QVERIFY(!controller().communicationKey);
        QVERIFY(!controller().packetBox());
        QVERIFY(!controller().accessInfo.accessToken && !controller().accessInfo.verifyKey);
        QVERIFY(!controller().tlsInfo);
        QVERIFY(!controller().userTopic);
        QVERIFY(controller().contacts.isEmpty());
        for (const QByteArray& held : { heldKey, heldTlsKey }) {
            QVERIFY(!held.isEmpty());
            QCOMPARE(held.count('\0'), held.size());
        }
        QVERIFY(std::all_of(heldToken.begin(), heldToken.end(), [](QChar c) { return c.isNull(); }));

        // The next pairing starts from nothing and works as the first did.
        session_->activateSealed();
        QVERIFY(controller().packetBox());
        QCOMPARE(session_->links.made, 2);
    }

    void findContactIgnoresCase()
    {
        controller().contacts
            = { vexora::Contact { 1, u"alice smith"_qs, std::nullopt }, vexora::Contact { 2, u"Bob"_qs, {} } };
        QCOMPARE(controller().findContact(u"SMITH"_qs).size(), 1);
        QCOMPARE(controller().findContact(u"SMITH"_qs).first().vxPin, qint64 { 1 });
        QCOMPARE(controller().findContact(QString()).size(), 2);
        QVERIFY(controller().findContact(QString()).constData() == controller().contacts.constData());
    }
};

QTEST_GUILESS_MAIN(TestMasterController)
#include "tst_master_controller.moc"
