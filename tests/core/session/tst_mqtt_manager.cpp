// The link against a real mosquitto broker over mutual TLS. Socket work runs on the real event
// loop (QTRY_ with bounded waits); the 3 s, 10 s and 45 s timers run on virtual time.
#include "session/mqtt_manager.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_test_peer.h"
#include "support/test_pki.h"
#include "util/clock.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <functional>
#include <memory>

#include <mosquitto.h>

using namespace vexora;
using namespace std::chrono_literals;

namespace {

constexpr int patience = 10'000; // ms, for real network events only

// The keep-alive the next connections ask for in place of the link's own; 0 keeps the link's.
int keepAliveOverride = 0;

// While it lives, connections ask for libmosquitto's shortest keep-alive, so that a keep-alive
// round trip with the broker takes seconds rather than the link's 30.
class ShortKeepAlive {
public:
    ShortKeepAlive() { keepAliveOverride = 5; }
    ~ShortKeepAlive() { keepAliveOverride = 0; }
    ShortKeepAlive(const ShortKeepAlive&) = delete;
    ShortKeepAlive& operator=(const ShortKeepAlive&) = delete;
};

QStringList& loggedLines()
{
    static QStringList lines;
    return lines;
}

void captureLog(QtMsgType, const QMessageLogContext&, const QString& text)
{
    loggedLines().append(text);
}

bool logged(const QString& line)
{
    return loggedLines().contains(line);
}

class RecordingListener final : public LinkListener {
public:
    int connected = 0;
    int disconnected = 0;
    QList<QByteArray> received;
    std::function<void()> afterEachCall;

    void onMQTTSuccessFullyConnected() override
    {
        ++connected;
        called();
    }
    void onMQTTDisconnected() override
    {
        ++disconnected;
        called();
    }
    void onReceive(const MQTTMessage& message) override
    {
        received.append(message.payload);
        called();
    }

private:
    void called()
    {
        if (afterEachCall) {
            afterEachCall();
        }
    }
};

#define CONNECT_AND_SUBSCRIBE(link, listener, info)                                                                    \
    do {                                                                                                               \
        connectAndSubscribe(link, listener, info);                                                                     \
        if (QTest::currentTestFailed()) {                                                                              \
            return;                                                                                                    \
        }                                                                                                              \
    } while (false)

enum class Fault {
    BrokerNotListening,
    RefusedConnect,
    UntrustedBroker,
    UnknownClient,
    BrokerForAnotherHost,
    NameOfAnotherHost,
    HostNotFound,
    UnreadableKey
};

// Answers every lookup with `addresses`, once `release()` lets it; counts and names its calls.
class GatedResolver {
public:
    explicit GatedResolver(QList<QHostAddress> addresses, bool open = true)
        : state_(std::make_shared<State>())
    {
        state_->addresses = std::move(addresses);
        if (open) {
            state_->gate.release(1'000);
        }
    }
    void release() { state_->gate.release(1'000); }
    [[nodiscard]] int calls() const { return state_->calls.loadAcquire(); }
    [[nodiscard]] bool ranOn(QThread* thread) const { return state_->thread.loadAcquire() == thread; }

    MQTTManager::HostResolver resolver() const
    {
        return [state = state_](const QString&) {
            state->thread.storeRelease(QThread::currentThread());
            state->calls.fetchAndAddRelease(1);
            state->gate.acquire();
            return state->addresses;
        };
    }

private:
    struct State {
        QList<QHostAddress> addresses;
        QSemaphore gate;
        QAtomicInt calls;
        QAtomicPointer<QThread> thread;
    };
    std::shared_ptr<State> state_;
};

} // namespace

// This test binary is linked with --wrap=mosquitto_connect_async: the link's calls land here.
extern "C" int __real_mosquitto_connect_async(mosquitto* handle, const char* host, int port, int keepalive);
extern "C" int __wrap_mosquitto_connect_async(mosquitto* handle, const char* host, int port, int keepalive)
{
    return __real_mosquitto_connect_async(handle, host, port, keepAliveOverride > 0 ? keepAliveOverride : keepalive);
}

class TestMqttManager : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestPki> pki_;
    std::unique_ptr<test::MosquittoBroker> broker_;
    test::PemIdentity desktop_;
    int clients_ = 0;

    ConnectionInfo connectionInfo()
    {
        ConnectionInfo info;
        // As after pairing: one PEM bundle serves as both the trust anchors and the chain.
        info.trustedCertificates = desktop_.certificate + pki_->caCertificate();
        info.certificateChain = info.trustedCertificates;
        info.privateKey = desktop_.privateKey;
        info.host = broker_->host();
        info.port = broker_->port();
        // 22 characters, like the prefix of a signing key in hex.
        info.clientIdentifier = QStringLiteral("a1b2c3d4e5f6a7b8c9d0%1").arg(++clients_, 2, 10, QLatin1Char('0'));
        info.userTopic = QStringLiteral("vx/user/") + info.clientIdentifier;
        info.auxTopic = QStringLiteral("vx/aux/") + info.clientIdentifier;
        return info;
    }

    // Connected, with the broker's acknowledgement of the aux subscription sent.
    void connectAndSubscribe(MQTTManager& link, const RecordingListener& listener, const ConnectionInfo& info)
    {
        link.connect();
        QCOMPARE(listener.connected, 0); // connecting runs on the event loop
        QTRY_COMPARE_WITH_TIMEOUT(listener.connected, 1, patience);
        QTRY_VERIFY_WITH_TIMEOUT(brokerLog().contains(u"Sending SUBACK to "_qs + info.clientIdentifier), patience);
    }

    QString brokerLog() const { return broker_->log(); }

private slots:
    void initTestCase()
    {
        pki_ = std::make_unique<test::TestPki>();
        desktop_ = pki_->issueClient(QStringLiteral("desktop"));
        broker_ = std::make_unique<test::MosquittoBroker>(*pki_);
        broker_->start();
        qInstallMessageHandler(captureLog);
    }

    void init()
    {
        if (!broker_->isRunning()) {
            broker_->start();
        }
        loggedLines().clear();
    }

    void cleanup()
    {
        broker_->resume();
        // Let retired client objects go before the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QByteArray keyBody = desktop_.privateKey.mid(desktop_.privateKey.indexOf('\n') + 1, 48);
        for (const QString& line : loggedLines()) {
            QVERIFY2(!line.contains(u"-----BEGIN"_qs), qPrintable(line));
            QVERIFY2(!line.toUtf8().contains(keyBody), "a log line holds key material");
        }
    }

    void cleanupTestCase() { qInstallMessageHandler(nullptr); }

    void connectsAsMqtt31ClientAndSubscribesWithQos2()
    {
        ManualScheduler scheduler;
        RecordingListener listener;
        const ConnectionInfo info = connectionInfo();
        MQTTManager link(info, listener, scheduler);
        QVERIFY(!link.send("too early", info.userTopic));

        CONNECT_AND_SUBSCRIBE(link, listener, info);

        QVERIFY(link.isConnected());
        QCOMPARE(listener.disconnected, 0);
        const QString log = brokerLog();
        QVERIFY2(log.contains(u"as "_qs + info.clientIdentifier + u" (p1, c1, k30"_qs), qPrintable(log.right(800)));
        QVERIFY(log.contains(u"\t"_qs + info.auxTopic + u" (QoS 2)"_qs));
        QVERIFY(logged(u"******Starting connection monitor**********"_qs));
        QVERIFY(logged(u"[MQTT client] Subscribing to "_qs + info.auxTopic));
        QVERIFY(logged(u"**********Updating time************"_qs));
        QCOMPARE(link.lastActivityTime(), scheduler.nowMs());
    }

    void deliversQos2PublicationsInOrder()
    {
        ManualScheduler scheduler;
        RecordingListener listener;
        const ConnectionInfo info = connectionInfo();
        MQTTManager link(info, listener, scheduler);
        CONNECT_AND_SUBSCRIBE(link, listener, info);

        QList<QByteArray> sent;
        for (int i = 0; i < 40; ++i) {
            sent.append(QByteArray::number(i) + QByteArray(1, '\0') + QByteArray(i * 7, char(i)));
        }
        sent.append(QByteArray()); // an empty payload is a packet too
        sent.append(QByteArray(300 * 1024, '\x5a')); // spans many TLS records
        scheduler.advance(7s);
        test::MqttTestPeer phone(*broker_, QStringLiteral("phone-") + info.clientIdentifier);
        for (const QByteArray& payload : sent) {
            phone.publish(info.auxTopic, payload, 2);
        }

        QTRY_COMPARE_WITH_TIMEOUT(listener.received.size(), sent.size(), patience);
        QCOMPARE(listener.received, sent);
        QCOMPARE(link.lastActivityTime(), scheduler.nowMs());
    }

    void sendPublishesOnTheUserTopic()
    {
        ManualScheduler scheduler;
        RecordingListener listener;
        const ConnectionInfo info = connectionInfo();
        MQTTManager link(info, listener, scheduler);
        CONNECT_AND_SUBSCRIBE(link, listener, info);
        test::MqttTestPeer phone(*broker_, QStringLiteral("phone-") + info.clientIdentifier);
        phone.subscribe(info.userTopic);

        const QList<QByteArray> packets { QByteArray("\x06\x01\x04 first", 10), QByteArray(200 * 1024, '\x01'),
            QByteArrayLiteral("third") };
        for (const QByteArray& packet : packets) {
            QVERIFY(link.send(packet, info.userTopic));
        }

        QTRY_COMPARE_WITH_TIMEOUT(phone.received().size(), packets.size(), patience);
        QCOMPARE(phone.received(), packets);
        QVERIFY(brokerLog().contains(u"Received PUBLISH from "_qs + info.clientIdentifier + u" (d0, q0, r0"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(link.lastActivityTime(), scheduler.nowMs(), patience);
    }

    // Without any other traffic, the broker's answer to the keep-alive is what keeps the link
    // from being dropped as silent.
    void theBrokersKeepAliveAnswerIsASignOfLife()
    {
        const ShortKeepAlive shortKeepAlive;
        ManualScheduler scheduler;
        RecordingListener listener;
        const ConnectionInfo info = connectionInfo();
        MQTTManager link(info, listener, scheduler);
        CONNECT_AND_SUBSCRIBE(link, listener, info);
        QVERIFY(brokerLog().contains(u"as "_qs + info.clientIdentifier + u" (p1, c1, k5"_qs));
        const QString updated = u"**********Updating time************"_qs;
        QTRY_COMPARE_WITH_TIMEOUT(loggedLines().count(updated), 2, patience); // monitor start, SUBACK
        const QString pingResponse = u"Sending PINGRESP to "_qs + info.clientIdentifier;
        QVERIFY(!brokerLog().contains(pingResponse));

        scheduler.advance(40s); // silent so far, but not yet for more than 45 s
        QVERIFY(link.lastActivityTime() < scheduler.nowMs());
        QTRY_COMPARE_WITH_TIMEOUT(link.lastActivityTime(), scheduler.nowMs(), patience);
        QCOMPARE(loggedLines().count(updated), 3);
        QVERIFY(brokerLog().contains(u"Received PINGREQ from "_qs + info.clientIdentifier));
        QVERIFY(brokerLog().contains(pingResponse));

        scheduler.advance(20s); // 60 s after connecting: a silent link would have been dropped
        QVERIFY(link.isConnected());
        QCOMPARE(listener.disconnected, 0);
        QVERIFY(listener.received.isEmpty());
    }

    void failedConnectionsRetryEveryThreeSecondsQuietly_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("broker not listening") << Fault::BrokerNotListening;
        QTest::newRow("CONNECT refused") << Fault::RefusedConnect;
        QTest::newRow("broker certificate from an untrusted CA") << Fault::UntrustedBroker;
        QTest::newRow("client certificate the broker does not know") << Fault::UnknownClient;
        QTest::newRow("broker certificate for another host") << Fault::BrokerForAnotherHost;
        QTest::newRow("host name resolved to another host's broker") << Fault::NameOfAnotherHost;
        QTest::newRow("host name not found") << Fault::HostNotFound;
        QTest::newRow("unreadable private key") << Fault::UnreadableKey;
    }

    void failedConnectionsRetryEveryThreeSecondsQuietly()
    {
        QFETCH(Fault, fault);
        ConnectionInfo info = connectionInfo();
        test::TestPki otherPki(QStringLiteral("Somebody else's CA"), { QStringLiteral("broker.invalid") });
        std::unique_ptr<test::MosquittoBroker> otherBroker;
        GatedResolver resolver({ QHostAddress(QHostAddress::LocalHost) });
        switch (fault) {
        case Fault::BrokerNotListening:
            info.port = test::freeLoopbackPort();
            break;
        case Fault::RefusedConnect:
            // This broker takes only identifiers with another prefix: its CONNACK refuses ours.
            otherBroker = std::make_unique<test::MosquittoBroker>(*pki_, "clientid_prefixes phone-\n");
            otherBroker->start();
            info.port = otherBroker->port();
            break;
        case Fault::UntrustedBroker:
            info.trustedCertificates = otherPki.caCertificate();
            break;
        case Fault::UnknownClient: {
            const test::PemIdentity stranger = otherPki.issueClient(QStringLiteral("stranger"));
            info.certificateChain = stranger.certificate;
            info.privateKey = stranger.privateKey;
            break;
        }
        case Fault::BrokerForAnotherHost:
            // A broker whose certificate names broker.invalid only, reached at 127.0.0.1.
            otherBroker = std::make_unique<test::MosquittoBroker>(otherPki);
            otherBroker->start();
            info.port = otherBroker->port();
            info.trustedCertificates = otherPki.caCertificate();
            break;
        case Fault::NameOfAnotherHost:
            // Reached at the right address, but the certificate must name the host asked for.
            info.host = QStringLiteral("broker.example");
            break;
        case Fault::HostNotFound:
            info.host = QStringLiteral("broker.invalid");
            resolver = GatedResolver({});
            break;
        case Fault::UnreadableKey:
            info.privateKey = "-----BEGIN PRIVATE KEY-----\r\nbm90IGEga2V5\r\n-----END PRIVATE KEY-----";
            break;
        }
        ManualScheduler scheduler;
        RecordingListener listener;
        MQTTManager link(info, listener, scheduler, resolver.resolver());

        link.connect();
        QCOMPARE(listener.disconnected, 0); // never reported from inside connect()
        QTRY_COMPARE_WITH_TIMEOUT(listener.disconnected, 1, patience);
        QVERIFY(logged(u"^^^^^ Error on Connect ^^^^^^"_qs));
        QVERIFY(logged(u"************On disconnected called********"_qs));

        scheduler.advance(2999ms);
        QCoreApplication::processEvents();
        QVERIFY(!logged(u"*********Manual Reconnection calling from future *******"_qs));
        scheduler.advance(1ms);
        QVERIFY(logged(u"*********Manual Reconnection calling from future *******"_qs));
        QTRY_COMPARE_WITH_TIMEOUT(listener.disconnected, 2, patience);

        QCOMPARE(listener.connected, 0);
        QCOMPARE(scheduler.msUntilNextTimer(), qint64 { 3000 });
        // A socket the client mishandles wakes it up thousands of times a second.
        QVERIFY2(link.socketWakeUps() <= 30, qPrintable(QString::number(link.socketWakeUps())));
    }

    // A lookup that takes its time leaves the event loop running; the link then connects to the
    // address found and accepts the broker because its certificate names the host.
    void aHostNameIsLookedUpOffTheEventLoop()
    {
        const test::TestPki namedPki(QStringLiteral("Named CA"), { QStringLiteral("broker.example") });
        test::MosquittoBroker named(namedPki);
        named.start();
        const test::PemIdentity desktop = namedPki.issueClient(QStringLiteral("desktop"));
        ConnectionInfo info = connectionInfo();
        info.host = QStringLiteral("broker.example");
        info.port = named.port();
        info.trustedCertificates = desktop.certificate + namedPki.caCertificate();
        info.certificateChain = info.trustedCertificates;
        info.privateKey = desktop.privateKey;
        GatedResolver resolver({ QHostAddress(QHostAddress::LocalHost) }, false);
        ManualScheduler scheduler;
        RecordingListener listener;
        MQTTManager link(info, listener, scheduler, resolver.resolver());

        link.connect();
        QTRY_COMPARE_WITH_TIMEOUT(resolver.calls(), 1, patience);
        bool loopTurned = false;
        QTimer::singleShot(0, [&loopTurned] { loopTurned = true; });
        QTRY_VERIFY_WITH_TIMEOUT(loopTurned, patience); // while the lookup still blocks
        QVERIFY(!resolver.ranOn(QThread::currentThread()));
        QCOMPARE(listener.connected, 0);

        resolver.release();
        QTRY_COMPARE_WITH_TIMEOUT(listener.connected, 1, patience);
        QCOMPARE(listener.disconnected, 0);
        link.shutdown();
    }

    // The server learns the name the link asked for (SNI), not the address it connected to; an
    // address is never sent as a name.
    void theHandshakeNamesTheHost_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QByteArray>("serverName");
        QTest::newRow("host name") << u"broker.example"_qs << QByteArray("broker.example");
        QTest::newRow("IP address") << u"127.0.0.1"_qs << QByteArray();
    }
    void theHandshakeNamesTheHost()
    {
        QFETCH(QString, host);
        QFETCH(QByteArray, serverName);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        ConnectionInfo info = connectionInfo();
        info.host = host;
        info.port = server.serverPort();
        GatedResolver resolver({ QHostAddress(QHostAddress::LocalHost) });
        ManualScheduler scheduler;
        RecordingListener listener;
        MQTTManager link(info, listener, scheduler, resolver.resolver());
        link.connect();
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), patience);
        QTcpSocket* socket = server.nextPendingConnection();
        QByteArray clientHello;
        // A ClientHello is far longer than this; its server name travels in the clear.
        QTRY_VERIFY_WITH_TIMEOUT((clientHello += socket->readAll()).size() > 200, patience);
        if (serverName.isEmpty()) {
            QVERIFY(!clientHello.contains(host.toLatin1()));
        } else {
            QVERIFY(clientHello.contains(serverName));
            QVERIFY(!clientHello.contains("127.0.0.1"));
        }
        link.shutdown();
    }

    // A link shut down or destroyed while its lookup runs ignores the late answer.
    void aLookupThatOutlivesItsLinkIsIgnored()
    {
        ConnectionInfo info = connectionInfo();
        info.host = QStringLiteral("broker.example");
        GatedResolver resolver({ QHostAddress(QHostAddress::LocalHost) }, false);
        ManualScheduler scheduler;
        RecordingListener listener;
        auto link = std::make_unique<MQTTManager>(info, listener, scheduler, resolver.resolver());
        link->connect();
        QTRY_COMPARE_WITH_TIMEOUT(resolver.calls(), 1, patience);
        link.reset();
        resolver.release();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(patience));
        QCoreApplication::processEvents();
        QCOMPARE(listener.connected + listener.disconnected, 0);
    }

    void brokerLossIsReportedOnceAndANewClientReconnects()
    {
        ManualScheduler scheduler;
        RecordingListener listener;
        const ConnectionInfo info = connectionInfo();
        MQTTManager link(info, listener, scheduler);
        CONNECT_AND_SUBSCRIBE(link, listener, info);

        broker_->kill();
        QTRY_COMPARE_WITH_TIMEOUT(listener.disconnected, 1, patience);
        QVERIFY(!link.isConnected());
        QVERIFY(logged(u"************On disconnected called********"_qs));
        QVERIFY(!logged(u"^^^^^ Error on Connect ^^^^^^"_qs));
        QVERIFY(!link.send("lost", info.userTopic));

        broker_->start();
        scheduler.advance(2999ms);
        QCoreApplication::processEvents();
        QCOMPARE(listener.connected, 1);
        scheduler.advance(1ms);
        QTRY_COMPARE_WITH_TIMEOUT(listener.connected, 2, patience);
        QCOMPARE(listener.disconnected, 1);
        QTRY_VERIFY_WITH_TIMEOUT(brokerLog().contains(u"Sending SUBACK to "_qs + info.clientIdentifier), patience);

        test::MqttTestPeer phone(*broker_, QStringLiteral("phone-") + info.clientIdentifier);
        phone.publish(info.auxTopic, "after the restart", 2);
        QTRY_COMPARE_WITH_TIMEOUT(listener.received, QList<QByteArray> { "after the restart" }, patience);
        QCOMPARE(listener.disconnected, 1);
    }

    void frozenBrokerIsDroppedByTheMonitor_data()
    {
        QTest::addColumn<qint64>("packetAtMs");
        QTest::addColumn<qint64>("droppedAtMs");
        // Ticks every 10 s; more than 45 whole seconds of silence drops the link.
        QTest::newRow("silent since connecting") << qint64 { 0 } << qint64 { 50'000 };
        QTest::newRow("a packet at 20 s") << qint64 { 20'000 } << qint64 { 70'000 };
        QTest::newRow("a packet at 4 s: 46 s silent at the 50 s tick") << qint64 { 4'000 } << qint64 { 50'000 };
        QTest::newRow("a packet at 4.001 s: 45.999 s silent at the 50 s tick") << qint64 { 4'001 } << qint64 { 60'000 };
    }

    void frozenBrokerIsDroppedByTheMonitor()
    {
        QFETCH(qint64, packetAtMs);
        QFETCH(qint64, droppedAtMs);
        ManualScheduler scheduler;
        RecordingListener listener;
        const ConnectionInfo info = connectionInfo();
        MQTTManager link(info, listener, scheduler);
        CONNECT_AND_SUBSCRIBE(link, listener, info);
        const qint64 start = scheduler.nowMs();
        if (packetAtMs > 0) {
            scheduler.advance(Millis(packetAtMs));
            test::MqttTestPeer phone(*broker_, QStringLiteral("phone-") + info.clientIdentifier);
            phone.publish(info.auxTopic, "sign of life", 2);
            QTRY_COMPARE_WITH_TIMEOUT(listener.received.size(), 1, patience);
        }

        broker_->stop();
        while (listener.disconnected == 0 && scheduler.nowMs() - start < 120'000) {
            scheduler.advanceTo(start + (scheduler.nowMs() - start) / 500 * 500 + 500);
        }
        QCOMPARE(scheduler.nowMs() - start, droppedAtMs);
        QCOMPARE(listener.disconnected, 1);
        QVERIFY(!link.isConnected());
        QVERIFY(logged(u"************************ DISCONNECTING BY TIMER***********"_qs));
        QVERIFY(logged(u"****** stopping connection monitor**********"_qs));

        broker_->resume();
        scheduler.advance(3s);
        QTRY_COMPARE_WITH_TIMEOUT(listener.connected, 2, patience);
        QCOMPARE(listener.disconnected, 1);
    }

    void afterShutdownTheBrokerGoingAwayCausesNothing()
    {
        ManualScheduler scheduler;
        RecordingListener listener;
        const ConnectionInfo info = connectionInfo();
        MQTTManager link(info, listener, scheduler);
        CONNECT_AND_SUBSCRIBE(link, listener, info);

        link.shutdown();
        QVERIFY(logged(u"****** stopping connection monitor**********"_qs));
        QCOMPARE(scheduler.pendingTimers(), std::size_t { 0 });
        QVERIFY(!link.isConnected());
        QVERIFY(!link.send("after logout", info.userTopic));
        QTRY_VERIFY_WITH_TIMEOUT(
            brokerLog().contains(u"Client "_qs + info.clientIdentifier + u" disconnected."_qs), patience);

        broker_->kill();
        const qsizetype previousLog = brokerLog().size();
        broker_->start();
        scheduler.advance(120s);
        QCoreApplication::processEvents();
        link.connect(); // an ended link stays ended
        QCoreApplication::processEvents();
        QCOMPARE(listener.disconnected, 0);
        QCOMPARE(listener.connected, 1);
        QVERIFY(!brokerLog().mid(previousLog).contains(info.clientIdentifier));
    }

    // The session may log out from inside any call of the link and drop it at once.
    void listenerMayEndAndDestroyTheLinkInsideACall_data()
    {
        QTest::addColumn<QString>("call");
        QTest::newRow("connected") << u"connected"_qs;
        QTest::newRow("received") << u"received"_qs;
        QTest::newRow("disconnected") << u"disconnected"_qs;
    }

    void listenerMayEndAndDestroyTheLinkInsideACall()
    {
        QFETCH(QString, call);
        ManualScheduler scheduler;
        RecordingListener listener;
        const ConnectionInfo info = connectionInfo();
        auto link = std::make_unique<MQTTManager>(info, listener, scheduler);
        int calls = 0;
        listener.afterEachCall = [&] {
            ++calls;
            const bool connectedCall = listener.connected == 1 && listener.received.isEmpty();
            if ((call == u"connected"_qs && connectedCall) || (call == u"received"_qs && !listener.received.isEmpty())
                || (call == u"disconnected"_qs && listener.disconnected == 1)) {
                link->shutdown();
                link.reset();
            }
        };
        link->connect();
        QTRY_COMPARE_WITH_TIMEOUT(listener.connected, 1, patience);
        if (call != u"connected"_qs) {
            QTRY_VERIFY_WITH_TIMEOUT(brokerLog().contains(u"Sending SUBACK to "_qs + info.clientIdentifier), patience);
        }
        if (call == u"received"_qs) {
            test::MqttTestPeer phone(*broker_, QStringLiteral("phone-") + info.clientIdentifier);
            phone.publish(info.auxTopic, "first", 2);
            phone.publish(info.auxTopic, "second", 2);
            QTRY_VERIFY_WITH_TIMEOUT(!link, patience);
        }
        if (call == u"disconnected"_qs) {
            broker_->kill();
            QTRY_VERIFY_WITH_TIMEOUT(!link, patience);
        }
        QVERIFY(!link);
        const int callsWhenDestroyed = calls;
        scheduler.advance(60s);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(calls, callsWhenDestroyed);
        QCOMPARE(scheduler.pendingTimers(), std::size_t { 0 });
    }

    void unsubscribesOnlyWhenConnected()
    {
        ManualScheduler scheduler;
        RecordingListener listener;
        const ConnectionInfo info = connectionInfo();
        MQTTManager link(info, listener, scheduler);

        link.unsubscribeTopic();
        QVERIFY(!logged(u"[MQTT client] unsubscribing"_qs));

        CONNECT_AND_SUBSCRIBE(link, listener, info);
        link.unsubscribeTopic();
        QVERIFY(logged(u"[MQTT client] unsubscribing"_qs));
        const QString unsubscribed = u"Sending UNSUBACK to "_qs + info.clientIdentifier;
        QTRY_COMPARE_WITH_TIMEOUT(brokerLog().count(unsubscribed), 2, patience);
        const QString log = brokerLog();
        QVERIFY(log.indexOf(u"\t"_qs + info.userTopic + u"\n"_qs) < log.indexOf(u"\t"_qs + info.auxTopic + u"\n"_qs));
    }
};

QTEST_GUILESS_MAIN(TestMqttManager)
#include "tst_mqtt_manager.moc"
