// The message actions against the phone simulator over the real broker: what the bubble's menu
// sends reaches the phone as the phone expects it, and the phone's answers show.
#include "actions/message_actions.h"
#include "model/conversation.h"
#include "pairing/qr_manager.h"
#include "session/master_controller.h"
#include "session/mqtt_manager.h"
#include "session/request_maker.h"
#include "support/network_threads.h"
#include "support/phone_sim.h"
#include "support/virtual_time_loop.h"

#include <QDateTime>
#include <QJsonArray>
#include <QSet>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTest>

using namespace vexora;
using namespace vexora::test;

namespace {

// The default limit `until` passes to `runUntil`. Pairing waits in `initTestCase` pass 90 000
// instead.
constexpr int answerTimeoutMs = 30'000;

// Builds a simulator command by adding a "cmd" key to `fields`, replacing any "cmd" already there.
// For example, `cmd("phone", {action: "pause"})` gives `{"action": "pause", "cmd": "phone"}`.
QJsonObject cmd(const QString& name, QJsonObject fields = {})
{
    fields.insert(u"cmd"_qs, name);
    return fields;
}

// Both keys must match, so a request event for another command and any non-request event with the
// same command are both rejected.
bool isRequest(const QJsonObject& event, const QString& command)
{
    return event.value(u"event"_qs) == u"request"_qs && event.value(u"command"_qs) == command;
}

// The newest message of `conversation` that `wanted` accepts.
MessagePtr newest(const ConversationPtr& conversation, const std::function<bool(const Message&)>& wanted)
{
    // Returns the first accepted message in the order `messages()` yields them, or nullptr if none
    // matches. Callers check the result with `QVERIFY` before using it.
    for (const MessagePtr& message : conversation->messages()) {
        if (wanted(*message)) {
            return message;
        }
    }
    return nullptr;
}

// Only a conversation whose name equals `name` exactly is returned, so any other result
// `findConversation` yields is skipped. The first exact match wins, and nullptr means none.
ConversationPtr named(const QString& name)
{
    for (const ConversationPtr& conversation : Conversation::findConversation(name)) {
        if (conversation->name == name) {
            return conversation;
        }
    }
    return nullptr;
}

} // namespace

// The tests share one paired session built in `initTestCase` and run in declaration order, so a
// later test sees what an earlier one changed. The simulator's event list only grows. Each test
// therefore records its size as `from` before acting and looks only at events from there on.
class TestActionsEndToEnd : public QObject {
    Q_OBJECT

    std::unique_ptr<PhoneSim> sim_;
    // Starts at the wall time: the pairing API refuses a request whose time is far from its own.
    ManualScheduler clock_ { QDateTime::currentMSecsSinceEpoch() };
    // Declared after `clock_` because it binds to it, and members are initialised in declaration
    // order.
    VirtualTimeLoop time_ { clock_ };
    // Built from `*controller_`, so it must be reset before the controller is uninstalled.
    std::unique_ptr<QrManager> pairing_;
    // Not owning: the controller is moved into `MasterController::install`, and this pointer stays
    // valid until `install(nullptr)` in cleanup.
    MasterController* controller_ = nullptr;

    // What the phone found wrong on the wire, one problem a line.
    [[nodiscard]] QString violations() const
    {
        // Empty when the phone reported no problem. Tests use the same string as both the
        // condition and the failure text in `QVERIFY2`.
        QStringList problems;
        for (const QJsonObject& event : sim_->eventsNamed(u"violation"_qs)) {
            problems.append(event.value(u"problem"_qs).toString());
        }
        return problems.join(u'\n');
    }

    // The commands of `command` the phone received from event `from` on.
    [[nodiscard]] QList<QJsonObject> requests(const QString& command, qsizetype from) const
    {
        // Walks events from index `from` to the end, collecting the "fields" object of each
        // matching request. A `from` at or past the end yields an empty list.
        QList<QJsonObject> found;
        const auto& events = sim_->events();
        for (qsizetype i = from; i < events.size(); ++i) {
            if (isRequest(events.at(i), command)) {
                found.append(events.at(i).value(u"fields"_qs).toObject());
            }
        }
        return found;
    }

    // Drives the confirmed path: `choose` must raise `confirmationRequested` before
    // `confirm(true)` is given. The wait in between lets that signal arrive first.
    void confirmed(const ConversationPtr& conversation, const MessagePtr& message, MessageAction action)
    {
        MessageActions actions(conversation, *controller_);
        QSignalSpy asked(&actions, &MessageActions::confirmationRequested);
        actions.choose(message->globalID(), static_cast<int>(action));
        QVERIFY(until([&asked] { return !asked.isEmpty(); }));
        actions.confirm(true);
    }

    // Hands the predicate to the virtual-time loop, which returns false if `done` never holds
    // within `timeoutMs`. Callers wrap the result in `QVERIFY`.
    bool until(const std::function<bool()>& done, int timeoutMs = answerTimeoutMs)
    {
        return time_.runUntil(done, timeoutMs);
    }

    // Runs the client until the phone has received `command` (from event `from` on).
    bool phoneReceived(const QString& command, qsizetype from)
    {
        // Rescans every event since `from` on each poll, so a request logged late is still found.
        return until([this, &command, from] { return !requests(command, from).isEmpty(); });
    }

private slots:
    void initTestCase()
    {
        // Registered before any network object exists, so their threads are awaited when the
        // process exits.
        awaitNetworkThreadsAtExit();
        sim_ = std::make_unique<PhoneSim>();
        // The controller is created and installed before `QrManager`, which is built from
        // `*controller_`.
        auto owned = std::make_unique<MasterController>(clock_, makeMosquittoLinkFactory());
        controller_ = owned.get();
        MasterController::install(std::move(owned));
        // Empties the conversation list so that only what the simulator sends after pairing is
        // present.
        Conversation::clear();
        QSignalSpy lifecycle(controller_, &MasterController::lifeCycleStream);
        pairing_ = std::make_unique<QrManager>(
            *controller_, clock_, QUrl(sim_->pairingUrl()), QSslCertificate::fromPath(sim_->caPath()));
        pairing_->getQR();
        // The QR request is done once the simulator has logged "qr-issued"; only then can "accept"
        // be sent.
        QVERIFY(until([this] { return !sim_->eventsNamed(u"qr-issued"_qs).isEmpty(); }, 90'000));
        sim_->command(cmd(u"accept"_qs));
        // The first `named` call guards the second against nullptr. The longer limit covers the
        // pairing handshake.
        QVERIFY(until([] { return named(u"Front Desk"_qs) && named(u"Front Desk"_qs)->messageCount() > 0; }, 90'000));
        // Design Team needs more than two messages because later tests each take a different
        // message of the user's own from it.
        QVERIFY(until([] { return named(u"Design Team"_qs) && named(u"Design Team"_qs)->messageCount() > 2; }));
    }
    void cleanupTestCase()
    {
        // Teardown runs in reverse of setup: `pairing_` goes while the controller it refers to
        // still exists, the connection closes before the model is cleared, and the simulator goes
        // last.
        pairing_.reset();
        controller_->closeConnection();
        Conversation::clear();
        MasterController::install(nullptr);
        sim_.reset();
    }

    void deleteReachesThePhoneAndTheRemovalShows()
    {
        const ConversationPtr desk = named(u"Front Desk"_qs);
        // Status lines and messages without a uuid are skipped because the sent command carries
        // `messageUuid`, which is compared below.
        const MessagePtr message = newest(desk, [](const Message& m) { return !m.isStatus && !m.uuid().isEmpty(); });
        QVERIFY(message);
        // Snapshot of the event count, so only what this test causes is searched.
        const qsizetype from = sim_->events().size();
        confirmed(desk, message, MessageAction::Delete);
        QVERIFY(phoneReceived(u"ActionFromDesktop"_qs, from));
        const QJsonObject sent = requests(u"ActionFromDesktop"_qs, from).constFirst();
        // The ID expected on the wire is a fixed literal, not the uid read from `desk`.
        QCOMPARE(sent.value(u"conversationID"_qs).toString(), u"0000000042"_qs);
        QCOMPARE(sent.value(u"messageUuid"_qs).toString(), message->uuid());
        QCOMPARE(sent.value(u"action"_qs).toInt(), 2);
        // The message must also disappear from the client's model, not only reach the phone.
        QVERIFY(until([&] { return desk->findMessageByGlobalID(message->globalID()) == nullptr; }));
        QVERIFY2(violations().isEmpty(), qPrintable(violations()));
    }

    void retractReachesThePhoneAndTheMessageIsWithdrawn()
    {
        const ConversationPtr team = named(u"Design Team"_qs);
        // Only the user's own, non-status messages with a uuid are taken, because retract applies
        // to sent messages.
        const MessagePtr mine
            = newest(team, [](const Message& m) { return !m.isReceived && !m.isStatus && !m.uuid().isEmpty(); });
        QVERIFY(mine);
        const qsizetype from = sim_->events().size();
        confirmed(team, mine, MessageAction::Retract);
        // Waits for the phone's answer to turn the message into the withdrawn type; the text check
        // follows from that.
        QVERIFY(until([&mine] { return mine->type == Message::WithdrawnType; }));
        QCOMPARE(mine->text(), u"This message was retracted"_qs);
        QVERIFY(phoneReceived(u"ActionFromDesktop"_qs, from)); // its event line may trail the answer
        const QJsonObject sent = requests(u"ActionFromDesktop"_qs, from).constFirst();
        QCOMPARE(sent.value(u"conversationID"_qs).toString(), team->uid);
        QCOMPARE(sent.value(u"messageUuid"_qs).toString(), mine->uuid());
        QCOMPARE(sent.value(u"action"_qs).toInt(), 3);
        QVERIFY2(violations().isEmpty(), qPrintable(violations()));
    }

    void groupMessageInfoAsksOnceAndFillsIn()
    {
        const ConversationPtr team = named(u"Design Team"_qs);
        const MessagePtr mine = newest(team, [](const Message& m) {
            // Excludes the message withdrawn by the retract test, which runs earlier in the same
            // session.
            return !m.isReceived && !m.isStatus && m.type != Message::WithdrawnType && !m.uuid().isEmpty();
        });
        QVERIFY(mine);
        QVERIFY(mine->messageRecipientList.isEmpty()); // the phone sends the members' times on request
        const qsizetype from = sim_->events().size();
        // Message info is chosen with no confirmation step, so a temporary `MessageActions` is
        // enough.
        MessageActions(team, *controller_).choose(mine->globalID(), static_cast<int>(MessageAction::MessageInfo));
        // The recipient list fills only when the phone's answer arrives.
        QVERIFY(until([&mine] { return !mine->messageRecipientList.isEmpty(); }));
        QVERIFY(phoneReceived(u"ActionFromDesktop"_qs, from));
        QCOMPARE(requests(u"ActionFromDesktop"_qs, from).constFirst().value(u"action"_qs).toInt(), 4);
        // Three recipient entries, and the first two delivered times differ, so the phone's
        // per-member times were kept rather than copied.
        QCOMPARE(mine->messageRecipientList.size(), 3);
        QVERIFY(mine->messageRecipientList.at(0).timeDelivered != mine->messageRecipientList.at(1).timeDelivered);
        // The second ask on a message whose recipients are known; the count check at the end shows
        // it sent nothing.
        MessageActions(team, *controller_).choose(mine->globalID(), static_cast<int>(MessageAction::MessageInfo));
        // A later request on the same path, of a kind nothing else sends here: once the phone has
        // it, a second ask would be there too.
        const qsizetype barrier = sim_->events().size();
        controller_->requestMaker().requestIntegrityCheck(*team);
        QVERIFY(phoneReceived(u"IntegrityData"_qs, barrier));
        // Still exactly one `ActionFromDesktop` since `from`, counted after the integrity-check
        // barrier has reached the phone.
        QCOMPARE(requests(u"ActionFromDesktop"_qs, from).size(), 1);
    }

    void forwardingATextGivesOneNewMessagePerChat()
    {
        const ConversationPtr alice = named(u"Alice Moreau"_qs);
        // A received text, so the forward carries plain text and no file.
        const MessagePtr original = newest(alice, [](const Message& m) { return m.isReceived && !m.isFile; });
        QVERIFY(original);
        // The source chat is among the targets, so forwarding into the same chat is covered too.
        const QList<ConversationPtr> targets { named(u"Front Desk"_qs), named(u"Design Team"_qs), alice };
        const qsizetype from = sim_->events().size();
        MessageActions actions(alice, *controller_);
        QSignalSpy opened(&actions, &MessageActions::forwardRequested);
        actions.choose(original->globalID(), static_cast<int>(MessageAction::Forward));
        QVERIFY(until([&opened] { return !opened.isEmpty(); }));
        // Called only after `forwardRequested` was seen, as the menu's dialog would be.
        actions.forward({ targets[0]->uid, targets[1]->uid, targets[2]->uid });
        QStringList texts;
        for (const ConversationPtr& target : targets) {
            // `messageAt(0)` is taken as each chat's forwarded copy; the loop waits until it is no
            // longer pending before reading its text.
            QVERIFY(until([&target] { return !target->messageAt(0)->isPending; }));
            texts.append(target->messageAt(0)->text());
        }
        QCOMPARE(texts, QStringList(3, original->text()));
        // Waits for at least three `NewMessage` requests; the set below then checks that their
        // globalIDs are all different.
        QVERIFY(until([&] { return requests(u"NewMessage"_qs, from).size() >= 3; }));
        // One new message per chat, each with its own globalID.
        QSet<QString> ids;
        for (const QJsonObject& sent : requests(u"NewMessage"_qs, from)) {
            ids.insert(sent.value(u"richMessage"_qs).toObject().value(u"globalID"_qs).toString());
        }
        QCOMPARE(ids.size(), 3);
        QVERIFY2(violations().isEmpty(), qPrintable(violations()));
    }

    void forwardingAFileSharesOneDescriptor()
    {
        const ConversationPtr bruno = named(u"Bruno Keller"_qs);
        // Needs a file message whose descriptor is present, because its URL and key are compared
        // below.
        const MessagePtr photo = newest(bruno, [](const Message& m) { return m.isFile && m.fileData.has_value(); });
        QVERIFY(photo);
        const qsizetype from = sim_->events().size();
        // Baselines for both counters, so the checks below measure only this forward.
        const qsizetype uploads = sim_->eventsNamed(u"upload-finished"_qs).size();
        const qsizetype checks = sim_->eventsNamed(u"file-checked"_qs).size();
        MessageActions actions(bruno, *controller_);
        // `forward` follows `choose` directly here, without waiting for `forwardRequested`.
        actions.choose(photo->globalID(), static_cast<int>(MessageAction::Forward));
        actions.forward({ named(u"Front Desk"_qs)->uid, named(u"Design Team"_qs)->uid, bruno->uid });
        QVERIFY(until([&] { return requests(u"NewMessage"_qs, from).size() >= 3; }));
        // Exactly three, so no extra `NewMessage` was sent for the file.
        QCOMPARE(requests(u"NewMessage"_qs, from).size(), qsizetype { 3 });
        for (const QJsonObject& sent : requests(u"NewMessage"_qs, from)) {
            const QJsonObject rich = sent.value(u"richMessage"_qs).toObject();
            QVERIFY(rich.value(u"isFile"_qs).toBool());
            const QJsonObject file = rich.value(u"fileData"_qs).toObject();
            // Every forwarded copy repeats the original's media URL and key (in hex), so all three
            // point to the same stored object.
            QCOMPARE(file.value(u"mediaUrl"_qs).toString(), photo->fileData->mediaUrl);
            QCOMPARE(file.value(u"fileEncryptionKey"_qs).toString(),
                QString::fromLatin1(photo->fileData->fileEncryptionKey->toHex()));
        }
        // The phone opened the same object three times: nothing was uploaded again.
        QVERIFY(until([&] { return sim_->eventsNamed(u"file-checked"_qs).size() >= checks + 3; }));
        QCOMPARE(sim_->eventsNamed(u"file-checked"_qs).size(), checks + 3);
        QCOMPARE(sim_->eventsNamed(u"upload-finished"_qs).size(), uploads);
        QVERIFY2(violations().isEmpty(), qPrintable(violations()));
    }

    void retryOfAFailedMessageSendsItAgainAndSettles()
    {
        const ConversationPtr alice = named(u"Alice Moreau"_qs);
        // The paused simulator holds back its answers, so the send below ends failed.
        sim_->command(cmd(u"phone"_qs, { { u"action"_qs, u"pause"_qs } }));
        alice->sendTextMessage(u"Lost on the way"_qs);
        // The newly sent message is expected at position 0.
        const MessagePtr lost = alice->messageAt(0);
        QVERIFY(until([&lost] { return lost->isFailed; }));
        // The last attempt leaves as the message fails: the paused phone must have had it (and
        // dropped it) before it resumes, so that only the retry can settle the message.
        const qsizetype barrier = sim_->events().size();
        // The integrity check is a later request on the same path; once the phone logs it, the
        // earlier attempt has surely reached it.
        controller_->requestMaker().requestIntegrityCheck(*alice);
        QVERIFY(phoneReceived(u"IntegrityData"_qs, barrier));
        sim_->command(cmd(u"phone"_qs, { { u"action"_qs, u"resume"_qs } }));
        const qsizetype from = sim_->events().size();
        MessageActions(alice, *controller_).choose(lost->globalID(), static_cast<int>(MessageAction::Retry));
        // Right after `choose`, the message is already pending and still marked failed; both flags
        // are cleared only by the phone's answer.
        QVERIFY(lost->isPending);
        QVERIFY(lost->isFailed);
        QVERIFY(until([&lost] { return !lost->isPending && !lost->isFailed; }));
        QVERIFY(phoneReceived(u"NewMessage"_qs, from));
        const auto resent = requests(u"NewMessage"_qs, from);
        QVERIFY(!resent.isEmpty());
        // The resend reuses the failed message's globalID instead of creating a new message.
        QCOMPARE(
            resent.constFirst().value(u"richMessage"_qs).toObject().value(u"globalID"_qs).toString(), lost->globalID());
        // The same object stays at position 0, so the retry added no duplicate.
        QCOMPARE(alice->messageAt(0), lost);
        QVERIFY2(violations().isEmpty(), qPrintable(violations()));
    }
};

// No GUI is needed here, unlike the mentions test, which creates a window.
QTEST_GUILESS_MAIN(TestActionsEndToEnd)
#include "tst_actions_e2e.moc"
