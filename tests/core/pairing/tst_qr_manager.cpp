#include "fakes/log_capture.h"
#include "pairing/qr_manager.h"
#include "session/master_controller.h"
#include "support/https_test_server.h"
#include "support/network_threads.h"
#include "support/test_pki.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(vexora::test::HttpReply)

using namespace vexora;
using namespace vexora::test;
using namespace std::chrono_literals;

namespace {

constexpr int networkWaitMs = 20'000;

QByteArray json(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

HttpReply answer(const QJsonObject& object, int status = 200)
{
    return { HttpReply::Answer, status, json(object), "application/json; charset=utf-8" };
}

HttpReply codeAnswer()
{
    return answer({ { u"success"_qs, true }, { u"access_token"_qs, u"token-1"_qs }, { u"qr"_qs, QString() } });
}

HttpReply readyWithoutDevice()
{
    return answer({ { u"ready"_qs, true }, { u"user_topic"_qs, u"USR/1"_qs }, { u"aux_topic"_qs, u"AUX/1"_qs },
        { u"mqtt_servers"_qs, QJsonArray { QJsonObject { { u"host"_qs, u"127.0.0.1"_qs }, { u"port"_qs, 1 } } } } });
}

// A certificate packet naming the phone's topic and box key, Base64 as the pairing API sends it.
QString deviceCertificate(const QByteArray& phoneKey)
{
    QByteArray packet(97, '\0');
    packet += "t";
    packet += char(5);
    packet += "phone";
    packet += "E";
    packet += static_cast<char>(phoneKey.size());
    packet += phoneKey;
    return QString::fromLatin1(packet.toBase64());
}

// Waits until the server has read `count` requests to `path`, woken by each request: a poll
// would cost its interval on every one of the hundreds of tries below.
bool awaitRequests(const HttpsTestServer& server, const QByteArray& path, qsizetype count)
{
    QSignalSpy read(&server, &HttpsTestServer::requestRead);
    while (server.requestsTo(path).size() < count) {
        if (!read.wait(networkWaitMs)) {
            return false;
        }
    }
    return true;
}

QList<int> values(const QSignalSpy& spy)
{
    QList<int> result;
    for (const auto& arguments : spy) {
        result.append(arguments.first().toInt());
    }
    return result;
}

// The pairing client of one test: virtual time, no broker link, a neutral random draw
// (every back-off delay is then exactly delay factor × 2^n, capped).
struct Pairing {
    Pairing(const QUrl& url, QList<QSslCertificate> extraTrusted, QList<QSslCertificate> systemRoots = {})
        : controller(clock, nullptr)
        , lifecycle(&controller, &MasterController::lifeCycleStream)
        , manager(controller, clock, url, std::move(extraTrusted), [systemRoots] { return systemRoots; })
        , qrFailed(&manager, &QrManager::qrRequestFailed)
        , pairingFailed(&manager, &QrManager::pairingFailed)
    {
        controller.setRandomUnit([] { return 0.5; });
    }

    ManualScheduler clock;
    MasterController controller;
    QSignalSpy lifecycle;
    QrManager manager;
    QSignalSpy qrFailed;
    QSignalSpy pairingFailed;
};

} // namespace

class TestQrManager : public QObject {
    Q_OBJECT

    TestPki pki_;

    [[nodiscard]] QList<QSslCertificate> ourCa() const { return QSslCertificate::fromData(pki_.caCertificate()); }

private slots:
    void initTestCase() { awaitNetworkThreadsAtExit(); }

    // Every try hangs: each is abandoned after 15 s and the next one follows the table's
    // back-off, until the tries run out.
    void triesFollowTheBackoffTable_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<int>("maxDelayMs");
        QTest::addColumn<int>("maxTries");
        QTest::newRow("QR request") << QByteArray("/get_qr") << 15'000 << 300;
        QTest::newRow("poll") << QByteArray("/query_aux") << 5'000 << 190;
    }
    void triesFollowTheBackoffTable()
    {
        QFETCH(QByteArray, path);
        QFETCH(int, maxDelayMs);
        QFETCH(int, maxTries);
        HttpsTestServer server(pki_.server(),
            [path](const HttpRequest& request) { return request.path == path ? HttpReply::hanging() : codeAnswer(); });
        Pairing pairing(server.url(), ourCa());
        LogCapture log;
        pairing.manager.getQR();
        for (int tries = 1; tries <= maxTries; ++tries) {
            QVERIFY(awaitRequests(server, path, tries));
            QCOMPARE(server.requestsTo(path).size(), tries);
            pairing.clock.advance(15s - 1ms);
            QCOMPARE(pairing.clock.msUntilNextTimer(), 1); // still waiting for this try
            pairing.clock.advance(1ms);
            if (tries == maxTries) {
                break;
            }
            const qint64 expected = std::min<qint64>(200LL << std::min(tries, 20), maxDelayMs);
            QTRY_COMPARE_WITH_TIMEOUT(pairing.clock.msUntilNextTimer(), expected, networkWaitMs);
            pairing.clock.advance(std::chrono::milliseconds(expected));
        }
        QTRY_COMPARE_WITH_TIMEOUT(log.lines().filter(u"Pairing attempt ended: "_qs).size(), 1, networkWaitMs);
        QCOMPARE(pairing.qrFailed.size(), path == "/get_qr" ? 1 : 0);
        QCOMPARE(pairing.pairingFailed.size(), 0);
        QCOMPARE(server.requestsTo(path).size(), maxTries);
    }

    // A connection the server drops, and poll answers that are not "ready", are tried again;
    // the attempt then pairs.
    void passingFailuresAreTriedAgain_data()
    {
        QTest::addColumn<QByteArray>("failingPath");
        QTest::addColumn<HttpReply>("failure");
        QTest::addColumn<QString>("logLine");
        QTest::newRow("QR request dropped") << QByteArray("/get_qr") << HttpReply::dropped() << QString();
        QTest::newRow("poll dropped") << QByteArray("/query_aux") << HttpReply::dropped() << QString();
        QTest::newRow("ready false") << QByteArray("/query_aux") << answer({ { u"ready"_qs, false } })
                                     << u"Aux Client not yet ready"_qs;
        QTest::newRow("ready missing") << QByteArray("/query_aux") << answer({}) << u"Aux Client not yet ready"_qs;
        QTest::newRow("ready null") << QByteArray("/query_aux") << answer({ { u"ready"_qs, QJsonValue() } })
                                    << u"Aux Client not yet ready"_qs;
    }
    void passingFailuresAreTriedAgain()
    {
        QFETCH(QByteArray, failingPath);
        QFETCH(HttpReply, failure);
        QFETCH(QString, logLine);
        // The client library may resend a dropped request on its own; the failure counts once
        // the client's own back-off has started.
        bool failing = true;
        HttpsTestServer server(pki_.server(), [&](const HttpRequest& request) {
            if (request.path == failingPath && failing) {
                return failure;
            }
            return request.path == "/get_qr" ? codeAnswer() : readyWithoutDevice();
        });
        Pairing pairing(server.url(), ourCa());
        LogCapture log;
        pairing.manager.getQR();
        QTRY_COMPARE_WITH_TIMEOUT(pairing.clock.msUntilNextTimer(), 400, networkWaitMs);
        const qsizetype failedRequests = server.requestsTo(failingPath).size();
        failing = false;
        pairing.clock.advance(400ms);
        QTRY_VERIFY_WITH_TIMEOUT(values(pairing.lifecycle).contains(MasterController::Connecting), networkWaitMs);
        QCOMPARE(server.requestsTo(failingPath).size(), failedRequests + 1);
        QCOMPARE(values(pairing.lifecycle), (QList<int> { 0, 1, 2 }));
        if (!logLine.isEmpty()) {
            QCOMPARE(log.count(logLine), 1);
        }
        QVERIFY(log.lines().filter(u"Pairing attempt ended"_qs).isEmpty());
    }

    // The pairing API is trusted through the system roots plus the built-in certificates;
    // a certificate that chains to neither, or names another host, ends the attempt at once.
    void trustAnchors_data()
    {
        QTest::addColumn<bool>("asSystemRoot");
        QTest::addColumn<bool>("asExtra");
        QTest::addColumn<QStringList>("serverNames");
        QTest::addColumn<bool>("trusted");
        const QStringList here { u"127.0.0.1"_qs };
        QTest::newRow("CA among the system roots") << true << false << here << true;
        QTest::newRow("CA built in") << false << true << here << true;
        QTest::newRow("CA unknown") << false << false << here << false;
        QTest::newRow("certificate for another host")
            << true << true << QStringList { u"pairing.example.net"_qs } << false;
    }
    void trustAnchors()
    {
        QFETCH(bool, asSystemRoot);
        QFETCH(bool, asExtra);
        QFETCH(QStringList, serverNames);
        QFETCH(bool, trusted);
        const TestPki pki(u"Pairing Test CA"_qs, serverNames);
        const QList<QSslCertificate> ca = QSslCertificate::fromData(pki.caCertificate());
        // A system root that has nothing to do with the server stays harmless.
        const QList<QSslCertificate> unrelated = ourCa();
        HttpsTestServer server(pki.server(), [](const HttpRequest&) { return codeAnswer(); });
        Pairing pairing(server.url(), asExtra ? ca : QList<QSslCertificate> {},
            unrelated + (asSystemRoot ? ca : QList<QSslCertificate> {}));
        LogCapture log;
        pairing.manager.getQR();
        if (trusted) {
            QTRY_VERIFY_WITH_TIMEOUT(values(pairing.lifecycle).contains(MasterController::QRReceived), networkWaitMs);
            QCOMPARE(pairing.qrFailed.size(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(pairing.qrFailed.size(), 1, networkWaitMs);
        QCOMPARE(pairing.pairingFailed.size(), 1);
        const QStringList ended = log.lines().filter(u"Pairing attempt ended: "_qs);
        QCOMPARE(ended.size(), 1);
        QVERIFY2(ended.first().startsWith(u"Pairing attempt ended: TLS failure of the pairing API: "_qs),
            qPrintable(ended.first()));
        QVERIFY(log.lines().filter(u"BEGIN"_qs).isEmpty());
        // Nothing is tried again: every try runs its time limit on the clock, so with no timer
        // left once the back-off's longest wait has passed, no try is going or to come.
        pairing.clock.advance(10min);
        QCOMPARE(pairing.clock.pendingTimers(), 0U);
        QCOMPARE(server.connections(), 1);
        QVERIFY(server.requests().isEmpty());
        QCOMPARE(values(pairing.lifecycle), QList<int> { MasterController::RequestingQR });
    }

    // A phone key that the box refuses ends the attempt with a report before the session
    // starts connecting.
    void aRefusedPhoneKeyEndsTheAttempt_data()
    {
        QTest::addColumn<QByteArray>("phoneKey");
        QTest::newRow("31 bytes") << QByteArray(31, '\x5a');
        QTest::newRow("33 bytes") << QByteArray(33, '\x5a');
        QTest::newRow("low order (zero point)") << QByteArray(32, '\0');
        QTest::newRow("low order (order 8)")
            << QByteArray::fromHex("e0eb7a7c3b41b8ae1656e3faf19fc46ada098deb9c32b1fd866205165f49b800");
    }
    void aRefusedPhoneKeyEndsTheAttempt()
    {
        QFETCH(QByteArray, phoneKey);
        HttpsTestServer server(pki_.server(), [&phoneKey](const HttpRequest& request) {
            if (request.path == "/get_qr") {
                return codeAnswer();
            }
            return answer({ { u"ready"_qs, true }, { u"device_certificate"_qs, deviceCertificate(phoneKey) },
                { u"mqtt_servers"_qs, QJsonArray { QJsonObject { { u"host"_qs, u"127.0.0.1"_qs } } } } });
        });
        Pairing pairing(server.url(), ourCa());
        LogCapture log;
        pairing.manager.getQR();
        QTRY_COMPARE_WITH_TIMEOUT(pairing.pairingFailed.size(), 1, networkWaitMs);
        QCOMPARE(pairing.qrFailed.size(), 0);
        QCOMPARE(log.lines().filter(u"Pairing attempt ended: The phone's key is refused: "_qs).size(), 1);
        // The session's change streams are queued on this thread: one pass over its queue
        // delivers whatever was emitted before the failure.
        QCoreApplication::processEvents();
        QVERIFY(!values(pairing.lifecycle).contains(MasterController::Connecting));
        QVERIFY(!pairing.controller.mqttManager);
    }
};

QTEST_GUILESS_MAIN(TestQrManager)
#include "tst_qr_manager.moc"
