/*
 * Drives the desktop session end to end against a phone simulator process, on a virtual clock that
 * each wait advances with runUntil until the lifecycle spy or the simulator's event log shows the
 * expected outcome. Client builds the controller, notifications and QR pairing the way the program
 * does. All tests share one simulator, and they share one client until a test replaces it. Because
 * the slots run in declaration order, each test depends on the state the previous one left:
 * pairing loads the data, later tests send and receive messages, restart the broker and close the
 * connection. Fault tests set the simulator's fault list for one attempt and empty it again
 * afterwards.
 */
#include "fakes/log_capture.h"
#include "fakes/recording_notifier.h"
#include "model/conversation.h"
#include "pairing/qr_manager.h"
#include "session/master_controller.h"
#include "session/mqtt_manager.h"
#include "session/request_maker.h"
#include "shell/message_notifications.h"
#include "support/network_threads.h"
#include "support/phone_sim.h"
#include "support/virtual_time_loop.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTest>

using namespace vexora;
using namespace vexora::test;

namespace {

constexpr int pairingTimeoutMs = 90'000;

// Collects the first argument of each recorded signal as an int, in emission order; for the
// lifecycle spy this is every state reported so far, e.g. 0, 1, 2, 3, 4 after a pairing.
QList<int> values(const QSignalSpy& spy)
{
    QList<int> result;
    for (const auto& arguments : spy) {
        result.append(arguments.first().toInt());
    }
    return result;
}

// Builds a simulator command by adding the "cmd" field to the given fields; insert overwrites any
// "cmd" already present.
QJsonObject cmd(const QString& name, QJsonObject fields = {})
{
    fields.insert(u"cmd"_qs, name);
    return fields;
}

// A client as main composes it (real broker link, pairing against the simulator), on virtual time.
struct Client {
    explicit Client(PhoneSim& sim)
    {
        // install takes ownership of the controller; the raw pointer kept here stays valid only
        // until install(nullptr) runs in the destructor.
        auto owned = std::make_unique<MasterController>(clock, makeMosquittoLinkFactory());
        controller = owned.get();
        MasterController::install(std::move(owned));
        // Conversations are kept globally, so they are cleared to keep an earlier Client's
        // conversations out of this one's checks.
        Conversation::clear();
        notifications = std::make_unique<MessageNotifications>(notifier, *controller);
        // The spy is attached before pairing exists, so even the first lifecycle value is
        // recorded.
        lifecycle = std::make_unique<QSignalSpy>(controller, &MasterController::lifeCycleStream);
        // Pairing uses the simulator's pairing URL and trusts the CA certificate it publishes.
        pairing = std::make_unique<QrManager>(
            *controller, clock, QUrl(sim.pairingUrl()), QSslCertificate::fromPath(sim.caPath()));
    }
    ~Client()
    {
        // Pairing is destroyed before the connection closes; the controller is uninstalled last
        // because the notifications and the spy were both built on it.
        pairing.reset();
        controller->closeConnection();
        notifications.reset();
        Conversation::clear();
        lifecycle.reset();
        MasterController::install(nullptr);
    }

    // Runs the client until the lifecycle stream has reported `value`.
    bool reached(int value, int timeoutMs = pairingTimeoutMs)
    {
        // The whole spy is rescanned on every check, so a value reported at any earlier time also
        // counts; callers clear the spy first when only new values should match.
        return time.runUntil([this, value] { return values(*lifecycle).contains(value); }, timeoutMs);
    }

    // Starts at the wall time: the pairing API refuses a request whose time is far from its own.
    ManualScheduler clock { QDateTime::currentMSecsSinceEpoch() };
    // Timers the controller schedules on `clock` fire as this loop advances it.
    VirtualTimeLoop time { clock };
    RecordingNotifier notifier;
    std::unique_ptr<MessageNotifications> notifications;
    MasterController* controller = nullptr;
    std::unique_ptr<QSignalSpy> lifecycle;
    std::unique_ptr<QrManager> pairing;
};

} // namespace

class TestSessionEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<PhoneSim> sim_;
    // Shared by the test functions, so each test starts from whatever client state the one before
    // it left.
    std::unique_ptr<Client> client_;

    // Scans the simulator's whole event log, so a violation from any earlier test also fails this
    // check.
    [[nodiscard]] bool noViolations() const { return sim_->eventsNamed(u"violation"_qs).isEmpty(); }

private slots:
    void initTestCase()
    {
        awaitNetworkThreadsAtExit();
        sim_ = std::make_unique<PhoneSim>();
        // One simulator and one client serve the tests that follow, until a test replaces the
        // client.
        client_ = std::make_unique<Client>(*sim_);
    }
    void cleanupTestCase()
    {
        // The client goes first because its destructor closes its connection while the simulator
        // is still running.
        client_.reset();
        sim_.reset();
    }

    void pairsOverMutualTlsAndLoadsThePhonesData()
    {
        QElapsedTimer elapsed;
        elapsed.start();
        // These timings use the wall clock, which is separate from the virtual clock that the
        // waits advance.
        client_->pairing->getQR();
        QVERIFY(client_->reached(MasterController::QRReceived));
        // restart returns the elapsed time and resets the timer, so the second figure covers only
        // the span from accept to ready.
        const qint64 codeShownMs = elapsed.restart();
        sim_->command(cmd(u"accept"_qs));
        QVERIFY(client_->reached(MasterController::Ready));
        qInfo().noquote() << QStringLiteral("QR request to code: %1 ms; accepted to ready: %2 ms")
                                 .arg(codeShownMs)
                                 .arg(elapsed.elapsed());
        // The first five lifecycle values must be 0 to 4 in that order; any state after them is
        // not checked.
        QCOMPARE(values(*client_->lifecycle).mid(0, 5), (QList<int> { 0, 1, 2, 3, 4 }));
        // The default simulator has a device certificate, so a packet box is expected here and the
        // "paired" event must report sealed as true.
        QVERIFY(client_->controller->packetBox() != nullptr);
        QVERIFY(client_->time.runUntil([this] { return !sim_->eventsNamed(u"paired"_qs).isEmpty(); }));
        QVERIFY(sim_->eventsNamed(u"paired"_qs).constFirst().value(u"sealed"_qs).toBool());

        // Contacts arrive after Ready, so the test waits for them before it looks up
        // conversations.
        QVERIFY(client_->time.runUntil([this] { return !client_->controller->contacts.isEmpty(); }));
        const auto alice = Conversation::findConversation(u"Alice Moreau"_qs);
        QCOMPARE(alice.size(), 1);
        QVERIFY(alice.first()->messageCount() > 2);
        QVERIFY(Conversation::findByUID(u"0000000042"_qs)); // Front Desk
        QVERIFY2(noViolations(), "the phone found a wire violation");
    }

    void aSentMessageIsEchoedAndSettles()
    {
        const auto alice = Conversation::findConversation(u"Alice Moreau"_qs).constFirst();
        alice->sendTextMessage(u"Hello from the desktop"_qs);
        // The test takes index 0 as the message just sent; it must start pending and settle once
        // the phone's echo arrives.
        const MessagePtr sent = alice->messageAt(0);
        QVERIFY(sent->isPending);
        QVERIFY(client_->time.runUntil([&sent] { return !sent->isPending; }));
        QVERIFY(!sent->isFailed);
        QVERIFY(!sent->uuid().isEmpty()); // the phone's own id came with the echo
        QVERIFY(client_->time.runUntil([this] { return !sim_->eventsNamed(u"echo"_qs).isEmpty(); }));
        QVERIFY2(noViolations(), "the phone found a wire violation");
    }

    void aPhoneMessageRaisesANotification()
    {
        const auto alice = Conversation::findConversation(u"Alice Moreau"_qs).constFirst();
        // The simulator replies with the global id it gave the message, and the wait uses that id
        // to find the message in the conversation.
        const QJsonObject reply = sim_->command(
            cmd(u"message"_qs, { { u"conversation"_qs, alice->uid }, { u"text"_qs, u"Are you there?"_qs } }));
        const QString globalID = reply.value(u"globalID"_qs).toString();
        QVERIFY(client_->time.runUntil([&] { return alice->findMessageByGlobalID(globalID) != nullptr; }));
        // Exactly one notification with the conversation's name as its title, counted over every
        // title recorded since this client was built.
        QCOMPARE(client_->notifier.titles.count(u"Alice Moreau"_qs), 1);
    }

    void aBrokerRestartReconnectsAndAsksForTheRoster()
    {
        // Only events after this index count, so requests left over from the first pairing cannot
        // satisfy the final wait.
        const qsizetype from = sim_->events().size();
        // With the spy cleared, reached() waits for a new Disconnected and a new Ready instead of
        // matching old ones.
        client_->lifecycle->clear();
        sim_->command(cmd(u"broker"_qs, { { u"action"_qs, u"restart"_qs } }));
        // Disconnected is required before Ready, which proves that the link really dropped and
        // came back.
        QVERIFY(client_->reached(MasterController::Disconnected, 30'000));
        QVERIFY(client_->reached(MasterController::Ready, 60'000));
        QVERIFY(client_->time.runUntil([this, from] {
            const auto& events = sim_->events();
            return std::any_of(events.cbegin() + from, events.cend(), [](const QJsonObject& event) {
                // A request event of type 3 logged after `from` is the sign that the reconnected
                // client asked again.
                return event.value(u"event"_qs) == u"request"_qs && event.value(u"type"_qs).toInt() == 3;
            });
        }));
    }

    void closingTheConnectionForgetsEverything()
    {
        // The close and clear are done on the shared client, so every later test builds its own
        // client.
        client_->controller->closeConnection();
        Conversation::clear();
        QVERIFY(!client_->controller->mqttManager);
        QVERIFY(Conversation::all().isEmpty());
        client_->controller->requestMaker().requestContacts(); // dropped: no link any more
        // Nor is any timer left that could send something later.
        QCOMPARE(client_->clock.pendingTimers(), std::size_t { 0 });
    }

    void badPairingAnswersEndOnlyTheirAttempt_data()
    {
        // The columns are the fault name the simulator injects, whether it strikes after the code
        // is shown (so the phone must accept first), and whether pairingFailed is expected.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("afterTheCode");
        QTest::addColumn<bool>("refused"); // the screen must offer a new attempt
        for (const char* fault :
            { "qr-http-500", "qr-not-json", "qr-wrong-types", "qr-success-false", "qr-cut-packet" }) {
            // These faults hit the QR answer itself: no code arrives, and qrRequestFailed is
            // expected once.
            QTest::newRow(fault) << QString::fromLatin1(fault) << false << false;
        }
        for (const char* fault :
            { "aux-http-500", "aux-not-json", "aux-wrong-types", "aux-no-topic", "aux-no-key", "aux-cut-packet" }) {
            // These faults hit the answer that follows accept; each one ends the attempt without a
            // refusal.
            QTest::newRow(fault) << QString::fromLatin1(fault) << true << false;
        }
        for (const char* fault : { "aux-short-key", "aux-weak-key" }) {
            // These key faults come after accept and also emit pairingFailed.
            QTest::newRow(fault) << QString::fromLatin1(fault) << true << true;
        }
    }

    void badPairingAnswersEndOnlyTheirAttempt()
    {
        QFETCH(QString, fault);
        QFETCH(bool, afterTheCode);
        QFETCH(bool, refused);
        // The old client is destroyed before the new one is built, because the old destructor's
        // install(nullptr) would otherwise uninstall the new controller.
        client_.reset();
        client_ = std::make_unique<Client>(*sim_);
        // The fault list lives in the shared simulator and persists across rows, so it is emptied
        // again at the end of this row.
        sim_->command(cmd(u"faults"_qs, { { u"set"_qs, QJsonArray { fault } } }));
        QSignalSpy failed(client_->pairing.get(), &QrManager::qrRequestFailed);
        QSignalSpy pairingFailed(client_->pairing.get(), &QrManager::pairingFailed);
        // Created after the client, so it captures only the lines from this attempt.
        LogCapture log;
        client_->pairing->getQR();
        if (afterTheCode) {
            QVERIFY(client_->reached(MasterController::QRReceived, 30'000));
            sim_->command(cmd(u"accept"_qs));
        }
        // Waits for a "Pairing attempt ended: " line; the next check then requires that exactly
        // one was logged.
        QVERIFY(client_->time.runUntil(
            [&log] { return !log.lines().filter(u"Pairing attempt ended: "_qs).isEmpty(); }, 60'000));
        QCOMPARE(log.lines().filter(u"Pairing attempt ended: "_qs).size(), 1);
        QCOMPARE(failed.count(), afterTheCode ? 0 : 1);
        QCOMPARE(pairingFailed.count(), refused ? 1 : 0);
        // The attempt must end before the controller ever starts connecting, and no broker manager
        // may remain.
        QVERIFY(!values(*client_->lifecycle).contains(MasterController::Connecting));
        QVERIFY(!client_->controller->mqttManager);
        sim_->command(cmd(u"faults"_qs, { { u"set"_qs, QJsonArray {} } }));
    }

    void theNextAttemptAfterAFaultPairs()
    {
        client_.reset();
        // Like the fault rows, the old client is reset before the new one is built; the fault list
        // is empty again, so this attempt shows that nothing from the failures blocks it.
        client_ = std::make_unique<Client>(*sim_);
        client_->pairing->getQR();
        QVERIFY(client_->reached(MasterController::QRReceived));
        sim_->command(cmd(u"accept"_qs));
        QVERIFY(client_->reached(MasterController::Ready));
    }

    void withoutDeviceCertificatePacketsTravelUnsealed()
    {
        // The shared client is dropped first, because the local Client installs its own controller
        // and destroying the shared one afterwards would uninstall it.
        client_.reset();
        // A second simulator without a device certificate: the packet box must stay null and the
        // "paired" event must report sealed as false.
        PhoneSim plain({ u"--no-device-cert"_qs });
        Client client(plain);
        client.pairing->getQR();
        QVERIFY(client.reached(MasterController::QRReceived));
        plain.command(cmd(u"accept"_qs));
        QVERIFY(client.reached(MasterController::Ready));
        QVERIFY(client.controller->packetBox() == nullptr);
        QVERIFY(client.time.runUntil([&plain] { return !plain.eventsNamed(u"paired"_qs).isEmpty(); }));
        QVERIFY(!plain.eventsNamed(u"paired"_qs).constFirst().value(u"sealed"_qs).toBool());
        QVERIFY(!Conversation::all().isEmpty());
        QVERIFY(plain.eventsNamed(u"violation"_qs).isEmpty());
    }

    void aRequiredUpdateIsReportedInsteadOfTheCode()
    {
        PhoneSim outdated({ u"--update-required"_qs });
        Client client(outdated);
        client.pairing->getQR();
        // The update notice takes the place of the code in the lifecycle.
        QVERIFY(client.reached(MasterController::UpdateRequired, 30'000));
        // A code would come from the same answer as the notice, posted right after it: one more
        // turn of the loop delivers whatever that answer posted.
        VirtualTimeLoop::turn();
        QVERIFY(!values(*client.lifecycle).contains(MasterController::QRReceived));
    }
};

// QTEST_GUILESS_MAIN runs the slots in declaration order under a QCoreApplication, which the
// shared state above relies on.
QTEST_GUILESS_MAIN(TestSessionEndToEnd)
#include "tst_session_e2e.moc"
