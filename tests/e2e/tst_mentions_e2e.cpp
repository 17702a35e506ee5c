// A mention typed into the real conversation screen, offscreen, reaches the phone simulator's
// phone exactly as the field showed it.
#include "model/conversation.h"
#include "pairing/qr_manager.h"
#include "platform/app_setup.h"
#include "session/master_controller.h"
#include "session/mqtt_manager.h"
#include "shell/shell_services.h"
#include "support/network_threads.h"
#include "support/phone_sim.h"
#include "support/virtual_time_loop.h"

#include <QDateTime>
#include <QJsonArray>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>

// Imports the statically linked UI plugin, so `import Vexora.Ui` in the inline QML below resolves.
Q_IMPORT_QML_PLUGIN(Vexora_UiPlugin)

using namespace vexora;
using namespace vexora::test;

namespace {

// Longer than the 30 000 default of `until`, for the pairing handshake.
constexpr int pairingTimeoutMs = 90'000;
// Must match the uid written into the inline QML of the test.
const QString designTeam = u"grp-design-team"_qs;

QJsonObject cmd(const QString& name, QJsonObject fields = {})
{
    fields.insert(u"cmd"_qs, name);
    return fields;
}

// Depth-first, parent before children; returns the first item with that objectName, or nullptr.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

// Types `text` into the window's focused item, one key per character (a whole emoji as one).
void typeText(QWindow* window, const QString& text)
{
    // A high surrogate starts a two-unit character, so an emoji such as `\U0001F600` is sent as
    // one key event carrying both units. The `i += length - 1` step then skips the low surrogate.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype length = text.at(i).isHighSurrogate() ? 2 : 1;
        const QString character = text.mid(i, length);
        const QChar c = character.at(0);
        // ASCII letters map to their upper-case key codes (for example 'a' gives `Qt::Key_A`) and
        // space maps to `Key_Space`. Everything else, such as '@' or an emoji, goes as
        // `Key_unknown` and relies on the event's text.
        const auto key = c.isLetter() && c.unicode() < 128 ? Qt::Key(c.toUpper().unicode())
            : c == u' '                                    ? Qt::Key_Space
                                                           : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, window, key, character, Qt::NoModifier);
        i += length - 1;
    }
}

// The texts of the phone's copy of a conversation, oldest first as the phone holds them.
QStringList phoneTexts(PhoneSim& sim, const QString& uid)
{
    QStringList texts;
    // Asks the simulator for its stored copy of conversation `uid` and reads each message's "text"
    // from the reply.
    const QJsonObject reply = sim.command(cmd(u"conversation"_qs, { { u"uid"_qs, uid } }));
    for (const QJsonValue message : reply.value(u"messages"_qs).toArray()) {
        texts.append(message.toObject().value(u"text"_qs).toString());
    }
    return texts;
}

} // namespace

// A single test, run on one paired session built in `initTestCase`.
class TestMentionsEndToEnd : public QObject {
    Q_OBJECT

    // Starts at the wall time: the pairing API refuses a request whose time is far from its own.
    ManualScheduler clock_ { QDateTime::currentMSecsSinceEpoch() };
    // Declared after `clock_`, which it binds to; members are initialised in declaration order.
    VirtualTimeLoop time_ { clock_ };
    std::unique_ptr<PhoneSim> sim_;
    MasterController* controller_ = nullptr;
    std::unique_ptr<QrManager> pairing_;

    bool until(const std::function<bool()>& done, int timeoutMs = 30'000) { return time_.runUntil(done, timeoutMs); }

private slots:
    void initTestCase()
    {
        awaitNetworkThreadsAtExit();
        // Set before any QML is loaded, because the style must be chosen first.
        QQuickStyle::setStyle(u"Basic"_qs);
        sim_ = std::make_unique<PhoneSim>();
        auto owned = std::make_unique<MasterController>(clock_, makeMosquittoLinkFactory());
        controller_ = owned.get();
        MasterController::install(std::move(owned));
        // The QR requester does nothing and the URL opener always returns false, so the test never
        // leaves the process.
        ShellServices::install(std::make_unique<ShellServices>(
            clock_, [] {}, [](const QUrl&) { return false; }));
        Conversation::clear();
        pairing_ = std::make_unique<QrManager>(
            *controller_, clock_, QUrl(sim_->pairingUrl()), QSslCertificate::fromPath(sim_->caPath()));
        // Created before `getQR` so the `QRReceived` emission is recorded. The wait scans every
        // emission's first argument for it.
        QSignalSpy lifecycle(controller_, &MasterController::lifeCycleStream);
        pairing_->getQR();
        QVERIFY(until(
            [&lifecycle] {
                return std::any_of(lifecycle.cbegin(), lifecycle.cend(), [](const QList<QVariant>& arguments) {
                    return arguments.first().toInt() == MasterController::QRReceived;
                });
            },
            pairingTimeoutMs));
        // Accepting on the phone completes pairing; the group's arrival shows its data has synced.
        sim_->command(cmd(u"accept"_qs));
        QVERIFY(until([] { return Conversation::findByUID(designTeam) != nullptr; }, pairingTimeoutMs));
    }
    void cleanupTestCase()
    {
        // Reverse of setup: `pairing_` goes before the controller it refers to is uninstalled, and
        // the simulator goes last.
        pairing_.reset();
        controller_->closeConnection();
        Conversation::clear();
        ShellServices::install(nullptr);
        MasterController::install(nullptr);
        sim_.reset();
    }

    void aChosenMentionReachesThePhoneAsTyped()
    {
        const ConversationPtr group = Conversation::findByUID(designTeam);
        QVERIFY(!group->groupDetail); // the composer has to ask for the participants
        // Open as the master page opens it: an unread group asks only for its messages.
        controller_->currentConversation = group;
        QQmlEngine engine;
        engine.addImportPath(u"qrc:/qt/qml"_qs);
        restrictNetworkAccess(engine);
        registerImageProviders(engine);
        QQmlComponent component(&engine);
        // The `uid` here must equal `designTeam`.
        component.setData(QByteArrayLiteral("import QtQuick\nimport Vexora.Ui\n"
                                            "Window { width: 1000; height: 700; visible: true\n"
                                            "  DetailPage { anchors.fill: parent; uid: \"grp-design-team\" } }"),
            QUrl());
        // Declared after `engine`, so the window is destroyed before the engine that created it.
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto* window = qobject_cast<QQuickWindow*>(root.get());
        QVERIFY(window);
        window->requestActivate();
        // Keys go to the focused item, so the window must be active and exposed before typing.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QQuickItem* field = findItem(window->contentItem(), u"composerField"_qs);
        QQuickItem* list = findItem(window->contentItem(), u"mentionList"_qs);
        QVERIFY(field && list);
        // The composer takes focus by itself; typing must wait for it.
        QVERIFY(until([field] { return field->hasActiveFocus(); }));

        typeText(window, u"Hi @al"_qs);
        QVERIFY(until([list] { return list->isVisible(); })); // once the phone's details are in
        QVERIFY(group->groupDetail);
        QTest::keyClick(window, Qt::Key_Return); // chooses Alice Moreau, sends nothing
        // Choosing the mention replaces "@al" with the full name and a trailing space.
        QCOMPARE(field->property("text").toString(), u"Hi @Alice Moreau "_qs);
        typeText(window, u"see you \U0001F600"_qs);
        const QString shown = field->property("text").toString();
        QCOMPARE(shown, u"Hi @Alice Moreau see you \U0001F600"_qs);
        QTest::keyClick(window, Qt::Key_Return);
        // An empty field shows the second Return sent the message.
        QCOMPARE(field->property("text").toString(), QString());

        // Re-queries the phone on every poll and needs the exact text the field showed, emoji
        // included.
        QVERIFY(until([&] { return phoneTexts(*sim_, designTeam).contains(shown); }));
        // The simulator also reported nothing wrong on the wire.
        QVERIFY(sim_->eventsNamed(u"violation"_qs).isEmpty());
    }
};

QTEST_MAIN(TestMentionsEndToEnd)
#include "tst_mentions_e2e.moc"
