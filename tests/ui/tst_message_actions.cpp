/*
 * Tests what a chat message offers and does when acted on. It covers which menu entries are shown
 * in each send state, what "Copy text" copies, and the MessageActions flows for delete, retract,
 * retry, forward and message info. Each flow starts with choose and, where a question is asked,
 * finishes with confirm or forward. The tests check the packets sent to the phone by reading them
 * back from the session fixture. Its fake clock is advanced to fire the timed sends. Other tests
 * cover the info card, the recipient rows, the info popup and the tick boxes and search of
 * ForwardListModel.
 */
#include "actions/message_actions.h"
#include "actions/message_info_popup_controller.h"
#include "fakes/log_capture.h"
#include "fakes/session_fixture.h"
#include "models/forward_list_model.h"
#include "rules/icons.h"
#include "rules/message_info_rules.h"
#include "rules/message_menu.h"
#include "rules/message_row.h"
#include "shell/shell_services.h"
#include "util/ids.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace vexora;
using namespace vexora::test;

namespace {

// Each state sets a distinct combination of message flags in messageIn. Failed and Retrying differ
// only in isBeingSent, and Retrying and Pending differ only in isFailed.
enum class State { Failed, Retrying, Pending, Sent, Received };

// The 32-byte checksum, the 32-byte key and the 8-byte nonce are filled with 'c', 'k' and 'n'. The
// forwarding test can then tell the three fields apart in the sent descriptor.
vexora::FileData sampleFile(const std::optional<QString>& caption = u"the report"_qs)
{
    return vexora::FileData::from_values(u"https://objects/abc"_qs, u"report.pdf"_qs, 1234, 3, QByteArray(32, 'c'),
        QByteArray(32, 'k'), QByteArray(8, 'n'), caption, std::nullopt);
}

// A Sent message sets none of the four flags, and a Received message sets only isReceived. Failed,
// Retrying and Pending all count as pending.
MessagePtr messageIn(State state, bool isFile, bool isGroup)
{
    auto message = Message::create(u"hello"_qs, 1000);
    message->isFile = isFile;
    if (isFile) {
        message->fileData = sampleFile();
    }
    message->isGroupMessage = isGroup;
    message->isReceived = state == State::Received;
    message->isPending = state == State::Pending || state == State::Failed || state == State::Retrying;
    message->isFailed = state == State::Failed || state == State::Retrying;
    message->isBeingSent = state == State::Retrying || state == State::Pending;
    return message;
}

// Keeps the menu order, so comparisons check both which entries appear and where.
QStringList labels(const QList<MessageMenuEntry>& entries)
{
    QStringList result;
    for (const auto& entry : entries) {
        result.append(entry.label);
    }
    return result;
}

} // namespace

// Each test gets a new session and two conversations: contact Ann, created with 42, and group
// "grp-7". Tests that use more conversations create them themselves.
class TestMessageActions : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;
    ConversationPtr ann_;
    ConversationPtr team_;

    // The phone's copy of a message the desktop sent: status 10 and the phone's own id.
    MessagePtr addSettled(const ConversationPtr& conversation, const QString& text)
    {
        // The message is stamped with the fake clock's time, and the uuid is a new random hex
        // value.
        auto message = Message::create(text, session_->clock.nowMs());
        message->setUuid(newUuidHex());
        message->status = 10;
        conversation->addOrUpdateMessage(message);
        return message;
    }

    // Reads every packet sent so far, so counts add up over the whole test unless compared before
    // and after.
    [[nodiscard]] QList<::ActionFromDesktop> sentActions() const
    {
        QList<::ActionFromDesktop> actions;
        for (const auto& sent : session_->sent()) {
            if (sent.type == static_cast<quint8>(packet::Outgoing::ActionFromDesktop)) {
                actions.append(SessionFixture::parse<::ActionFromDesktop>(sent.command));
            }
        }
        return actions;
    }

    [[nodiscard]] QList<::NewMessage> sentMessages() const
    {
        QList<::NewMessage> messages;
        for (const auto& sent : session_->sent()) {
            if (sent.type == static_cast<quint8>(packet::Outgoing::NewMessage)) {
                messages.append(SessionFixture::parse<::NewMessage>(sent.command));
            }
        }
        return messages;
    }

private slots:
    void init()
    {
        session_ = std::make_unique<SessionFixture>();
        // The services are installed before activateUnsealed with the fake clock, a no-op callback
        // and a URL handler that always returns true. cleanup installs nullptr again after the
        // session is gone.
        ShellServices::install(std::make_unique<ShellServices>(
            session_->clock, [] {}, [](const QUrl&) { return true; }));
        session_->activateUnsealed();
        ann_ = Conversation::findOrCreateContactBy(42, u"Ann"_qs, std::nullopt);
        team_ = Conversation::findOrCreateGroupBy(u"grp-7"_qs, u"Team"_qs);
    }
    void cleanup()
    {
        ann_.reset();
        team_.reset();
        session_.reset();
        ShellServices::install(nullptr);
    }

    void menuFitsTheMessagesState_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<QStringList>("expected");
        const QStringList sent { u"Message info"_qs, u"Reply"_qs, u"Forward"_qs, u"Copy text"_qs, u"Retract"_qs,
            u"Delete"_qs };
        QTest::newRow("failed") << State::Failed << QStringList { u"Retry"_qs, u"Copy text"_qs, u"Delete"_qs };
        QTest::newRow("failed, its retry under way")
            << State::Retrying << QStringList { u"Copy text"_qs, u"Delete"_qs };
        QTest::newRow("pending") << State::Pending << QStringList { u"Copy text"_qs, u"Delete"_qs };
        QTest::newRow("sent") << State::Sent << sent;
        QTest::newRow("received") << State::Received
                                  << QStringList { u"Reply"_qs, u"Forward"_qs, u"Copy text"_qs, u"Delete"_qs };
    }
    void menuFitsTheMessagesState()
    {
        QFETCH(State, state);
        QFETCH(QStringList, expected);
        // Neither the kind of message nor the kind of conversation changes the menu (a file
        // message's words are its caption).
        for (const bool isFile : { false, true }) {
            for (const bool isGroup : { false, true }) {
                const auto message = messageIn(state, isFile, isGroup);
                QCOMPARE(labels(messageMenu(*message)), expected);
                QVERIFY(messageMenuEnabled(*message));
            }
        }
    }

    void menuValuesAndWhereItIsOffered()
    {
        const QList<MessageMenuEntry> sent = messageMenu(*messageIn(State::Sent, false, false));
        QList<int> values;
        for (const auto& entry : sent) {
            values.append(static_cast<int>(entry.action));
        }
        // Action values in the order of the sent menu: Message info 1, Reply 2, Forward 4, Copy
        // text 7, Retract 5 and Delete 3. The tests below use these values when they call choose.
        QCOMPARE(values, (QList<int> { 1, 2, 4, 7, 5, 3 }));
        auto withdrawn = messageIn(State::Received, false, false);
        withdrawn->type = Message::WithdrawnType;
        // A withdrawn message disables the whole menu, whatever its other flags.
        QVERIFY(!messageMenuEnabled(*withdrawn));
    }

    // "Save as…" follows the attachment, not the message's state: offered while the file is
    // downloaded, never for a text or a withdrawn message.
    void saveAsOnlyWhileTheAttachmentIsHere_data()
    {
        QTest::addColumn<State>("state");
        QTest::addColumn<bool>("isFile");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<QStringList>("expected");
        // The label ends in a single ellipsis character, not three dots.
        const QString save = u"Save as\u2026"_qs;
        QTest::newRow("received file, downloaded")
            << State::Received << true << true
            << QStringList { u"Reply"_qs, u"Forward"_qs, u"Copy text"_qs, save, u"Delete"_qs };
        QTest::newRow("received file, not downloaded")
            << State::Received << true << false
            << QStringList { u"Reply"_qs, u"Forward"_qs, u"Copy text"_qs, u"Delete"_qs };
        QTest::newRow("text") << State::Received << false << true
                              << QStringList { u"Reply"_qs, u"Forward"_qs, u"Copy text"_qs, u"Delete"_qs };
        QTest::newRow("sent file, downloaded") << State::Sent << true << true
                                               << QStringList { u"Message info"_qs, u"Reply"_qs, u"Forward"_qs,
                                                      u"Copy text"_qs, save, u"Retract"_qs, u"Delete"_qs };
        QTest::newRow("failed file, downloaded")
            << State::Failed << true << true << QStringList { u"Retry"_qs, u"Copy text"_qs, save, u"Delete"_qs };
        QTest::newRow("pending file, downloaded")
            << State::Pending << true << true << QStringList { u"Copy text"_qs, save, u"Delete"_qs };
    }
    void saveAsOnlyWhileTheAttachmentIsHere()
    {
        QFETCH(State, state);
        QFETCH(bool, isFile);
        QFETCH(bool, ready);
        QFETCH(QStringList, expected);
        const auto message = messageIn(state, isFile, false);
        // The second argument says whether the attachment is downloaded. It only adds "Save as…",
        // just after "Copy text".
        const QList<MessageMenuEntry> menu = messageMenu(*message, ready);
        QCOMPARE(labels(menu), expected);
        if (expected.contains(u"Save as\u2026"_qs)) {
            QVERIFY(menu.contains(MessageMenuEntry { u"Save as\u2026"_qs, MessageAction::SaveAs }));
            QCOMPARE(static_cast<int>(MessageAction::SaveAs), 8);
        }
        // The same message, turned into a withdrawn one with the same ready flag, must lose "Save
        // as…".
        message->type = Message::WithdrawnType;
        QVERIFY(!labels(messageMenu(*message, ready)).contains(u"Save as\u2026"_qs));
    }

    // What "Copy text" copies, and where it is offered at all.
    void copyTextTakesWhatTheUserWrote_data()
    {
        QTest::addColumn<MessagePtr>("message");
        QTest::addColumn<QString>("copied");
        const auto text = [](const QString& words) { return Message::create(words, 1000); };
        const auto file = [](const std::optional<QString>& caption) {
            auto message = Message::create(u"report.pdf"_qs, 1000);
            message->isFile = true;
            message->fileData = sampleFile(caption);
            return message;
        };
        // Line break, markup, emoji and variation selector must all come back unchanged. Nothing
        // is rendered or escaped.
        const QString multiline = u"first line\n<b>not bold</b> \U0001F600 \u2764\uFE0F"_qs;
        QTest::newRow("text with markup, emoji and a line break") << text(multiline) << multiline;
        // A file message copies its caption, not its own text "report.pdf". A missing or empty
        // caption copies nothing.
        QTest::newRow("file with caption") << file(u"the report"_qs) << u"the report"_qs;
        QTest::newRow("file without caption") << file(std::nullopt) << QString();
        QTest::newRow("file with empty caption") << file(QString()) << QString();
        auto withdrawn = text(u"This message was deleted"_qs);
        withdrawn->type = Message::WithdrawnType;
        QTest::newRow("withdrawn") << withdrawn << QString();
        auto status = text(u"Ann joined"_qs);
        status->isStatus = true;
        QTest::newRow("status line") << status << QString();
    }
    void copyTextTakesWhatTheUserWrote()
    {
        QFETCH(MessagePtr, message);
        QFETCH(QString, copied);
        QCOMPARE(copyableText(*message), copied);
        const bool offered = labels(messageMenu(*message)).contains(u"Copy text"_qs);
        // "Copy text" is offered only when there is something to copy. So withdrawn and status
        // messages, and files without a caption, do not show it.
        QCOMPARE(offered, !copied.isEmpty());
    }

    void deleteAndRetractAskFirstAndChangeNothingLocally_data()
    {
        QTest::addColumn<bool>("inGroup");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("conversationID");
        // The contact chat is addressed as 42 padded to ten digits, and the group is addressed by
        // its group id.
        QTest::newRow("delete in a contact chat") << false << static_cast<int>(MessageAction::Delete)
                                                  << u"Do you want to delete this message?"_qs << u"0000000042"_qs;
        QTest::newRow("retract in a group") << true << static_cast<int>(MessageAction::Retract)
                                            << u"Do you want to retract this message?"_qs << u"grp-7"_qs;
    }
    void deleteAndRetractAskFirstAndChangeNothingLocally()
    {
        QFETCH(bool, inGroup);
        QFETCH(int, action);
        QFETCH(QString, question);
        QFETCH(QString, conversationID);
        const ConversationPtr conversation = inGroup ? team_ : ann_;
        const MessagePtr message = addSettled(conversation, u"oops"_qs);
        MessageActions actions(conversation, *session_->controller);
        QSignalSpy asked(&actions, &MessageActions::confirmationRequested);
        QSignalSpy focus(conversation.get(), &Conversation::textFieldFocusStream);

        // Choosing only asks the question. The signal may be queued, so QTRY_COMPARE waits for it.
        actions.choose(message->globalID(), action);
        QTRY_COMPARE(asked.size(), 1);
        QCOMPARE(actions.confirmationText(), question);
        // Answering "No" sends nothing but hands focus back to the text field again.
        actions.confirm(false);
        QVERIFY(sentActions().isEmpty());
        QTRY_COMPARE(focus.size(), 2); // the action, then "No"

        actions.choose(message->globalID(), action);
        actions.confirm(true);
        const auto sent = sentActions();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromStdString(sent.first().conversationid()), conversationID);
        QCOMPARE(QString::fromStdString(sent.first().messageuuid()), message->uuid());
        // The value sent differs from the menu value: Delete (3) sends 2 and Retract (5) sends 3.
        // It is addressed by the phone's uuid, not by the globalID.
        QCOMPARE(static_cast<int>(sent.first().action()), action == 3 ? 2 : 3);
        // After "Yes", the message and its text stay as they were locally. Only the request to the
        // phone goes out.
        QCOMPARE(conversation->findMessageByGlobalID(message->globalID()), message);
        QCOMPARE(message->text(), u"oops"_qs);
    }

    // A message the phone never acknowledged has no phone id: nothing can be asked of the phone, so
    // it is taken back here, and its delivery must not send it afterwards.
    void deletingAMessageThePhoneNeverGotTakesItBack_data()
    {
        QTest::addColumn<int>("msBefore");
        QTest::addColumn<int>("sendsBefore");
        // From these rows, the first send of a new message comes after 4 s, and the message counts
        // as failed after five sends, which are all done by 180 s.
        QTest::newRow("pending, within its first 4 s") << 2000 << 0;
        QTest::newRow("pending, between two sends") << 4500 << 1;
        QTest::newRow("failed after five sends") << 180'000 << 5;
    }
    void deletingAMessageThePhoneNeverGotTakesItBack()
    {
        QFETCH(int, msBefore);
        QFETCH(int, sendsBefore);
        const MessagePtr kept = addSettled(ann_, u"earlier"_qs);
        ann_->sendTextMessage(u"oops"_qs);
        // Index 0 is the newest message. The unsent one is also made the reply target, to check
        // that deleting clears it.
        const MessagePtr unsent = ann_->messageAt(0);
        ann_->setReplyMessage(unsent);
        session_->clock.advance(std::chrono::milliseconds(msBefore));
        QCOMPARE(sentMessages().size(), sendsBefore);
        QCOMPARE(unsent->isFailed, sendsBefore == 5);
        QSignalSpy changed(ann_.get(), &Conversation::stream);

        MessageActions actions(ann_, *session_->controller);
        actions.choose(unsent->globalID(), static_cast<int>(MessageAction::Delete));
        actions.confirm(true);

        QVERIFY(!ann_->findMessageByGlobalID(unsent->globalID()));
        // With the unsent message gone, the older settled message is the newest again.
        QCOMPARE(ann_->messageAt(0), kept);
        QVERIFY(!ann_->replyMessage);
        QTRY_VERIFY(!changed.isEmpty());
        // Five more minutes pass with no further send of the deleted message. No action goes to
        // the phone either, because there is no phone id to address.
        session_->clock.advance(std::chrono::minutes(5));
        QCOMPARE(sentMessages().size(), sendsBefore);
        QVERIFY(sentActions().isEmpty());
    }

    void messageInfoAsksForRecipientsOnlyWhenTheListIsEmpty()
    {
        const MessagePtr single = addSettled(ann_, u"to Ann"_qs);
        const MessagePtr empty = addSettled(team_, u"to the team"_qs);
        const MessagePtr filled = addSettled(team_, u"known"_qs);
        filled->messageRecipientList = { MessageRecipient { u"Bob"_qs, 0, 5, QString() } };
        QSignalSpy shownAnn(ann_.get(), &Conversation::messageInfoStream);
        QSignalSpy shownTeam(team_.get(), &Conversation::messageInfoStream);
        // Action 1 asks for message info. In a contact chat, and for a group message that already
        // has recipients, the info is shown at once without asking the phone.
        MessageActions(ann_, *session_->controller).choose(single->globalID(), 1);
        MessageActions teamActions(team_, *session_->controller);
        teamActions.choose(filled->globalID(), 1);
        QVERIFY(sentActions().isEmpty());
        // Only a group message with an empty recipient list sends a request, with value 4 and the
        // message's uuid. It is still shown, so the team stream fires twice.
        teamActions.choose(empty->globalID(), 1);
        const auto sent = sentActions();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(static_cast<int>(sent.first().action()), 4);
        QCOMPARE(QString::fromStdString(sent.first().messageuuid()), empty->uuid());
        QTRY_COMPARE(shownTeam.size(), 2);
        QCOMPARE(shownTeam.last().first().value<MessagePtr>(), empty);
        QCOMPARE(shownAnn.size(), 1);
    }

    void retrySendsTheSameMessageAgainAndSettlesOnTheEcho()
    {
        // The message is failed and not being sent, which is the state that offers Retry, and it
        // has no phone uuid.
        auto message = Message::create(u"again"_qs, session_->clock.nowMs());
        message->isPending = true;
        message->isFailed = true;
        ann_->addOrUpdateMessage(message);
        MessageActions actions(ann_, *session_->controller);
        // Action 6, the retry, resends the same message. It stays pending and failed, but the menu
        // already drops Retry.
        actions.choose(message->globalID(), 6);
        QVERIFY(message->isPending);
        QVERIFY(message->isFailed); // until the echo
        QVERIFY(!labels(messageMenu(*message)).contains(u"Retry"_qs)); // no second retry on offer
        actions.choose(message->globalID(), 6); // a second click that came before the menu changed
        // The repeated retry adds no copy, and after 4 s the phone receives just one send carrying
        // the original globalID.
        QCOMPARE(ann_->messageCount(), 1);
        session_->clock.advance(std::chrono::seconds(4));
        const auto sent = sentMessages();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromStdString(sent.first().richmessage().globalid()), message->globalID());

        ::NewMessage echo;
        echo.set_conversationid("0000000042");
        echo.mutable_richmessage()->set_globalid(message->globalID().toStdString());
        echo.mutable_richmessage()->set_text("again");
        echo.mutable_richmessage()->set_status(10);
        echo.mutable_richmessage()->set_uuid("phone-1");
        // The echo matches by globalID, not by uuid. It clears both flags on the same message
        // instead of adding a new one.
        session_->receive(1, echo);
        QVERIFY(!message->isPending);
        QVERIFY(!message->isFailed);
        QCOMPARE(ann_->messageCount(), 1);
    }

    // However often "Retry" is chosen while one runs, the phone gets one round of five sends, and
    // the failed message offers "Retry" again once that round has ended.
    void retriesOfOneMessageNeverOverlap()
    {
        auto message = Message::create(u"again"_qs, session_->clock.nowMs());
        message->isPending = true;
        message->isFailed = true;
        ann_->addOrUpdateMessage(message);
        MessageActions actions(ann_, *session_->controller);
        // Three clicks one second apart all fall inside the first round, so together they give
        // only five sends.
        for (int click = 0; click < 3; ++click) {
            actions.choose(message->globalID(), 6);
            session_->clock.advance(std::chrono::seconds(1));
        }
        session_->clock.advance(std::chrono::minutes(5));
        QCOMPARE(sentMessages().size(), 5);
        QVERIFY(message->isFailed && !message->isBeingSent);
        QVERIFY(labels(messageMenu(*message)).contains(u"Retry"_qs));

        // A new click once the round is over starts a second full round: 5 more sends, 10 in all.
        actions.choose(message->globalID(), 6); // a retry after the round has ended sends again
        session_->clock.advance(std::chrono::minutes(5));
        QCOMPARE(sentMessages().size(), 10);
    }

    void forwardingATextQuotesEachTargetsReplyInSelectionOrder()
    {
        const MessagePtr original = addSettled(team_, u"see you at 3"_qs);
        const auto bob = Conversation::findOrCreateContactBy(43, u"Bob"_qs, std::nullopt);
        const auto cy = Conversation::findOrCreateContactBy(44, u"Cy"_qs, std::nullopt);
        const MessagePtr bobsQuestion = addSettled(bob, u"when?"_qs);
        bob->setReplyMessage(bobsQuestion);
        team_->setReplyMessage(original);
        MessageActions actions(team_, *session_->controller);
        QSignalSpy opened(&actions, &MessageActions::forwardRequested);
        // Action 4 is Forward. It opens the target list through forwardRequested, and forward then
        // sends to the chosen uids in the order given.
        actions.choose(original->globalID(), 4);
        QTRY_COMPARE(opened.size(), 1);
        actions.forward({ cy->uid, bob->uid, ann_->uid });
        // The source conversation's reply target is cleared. Each target quotes its own reply
        // target if it has one: Bob quotes his question, and Ann quotes nothing.
        QCOMPARE(team_->replyMessage, nullptr);
        QCOMPARE(cy->messageAt(0)->text(), u"see you at 3"_qs);
        QVERIFY(cy->messageAt(0)->isPending);
        QCOMPARE(bob->messageAt(0)->quotedMessage, bobsQuestion);
        QCOMPARE(ann_->messageAt(0)->quotedMessage, nullptr);
        // Each forwarded copy is a new pending message with its own globalID.
        QVERIFY(cy->messageAt(0)->globalID() != original->globalID());
        session_->clock.advance(std::chrono::seconds(4));
        QStringList pins;
        for (const auto& sent : sentMessages()) {
            pins.append(QString::number(sent.contact().vxpin()));
        }
        // The sends go out after the first 4 s, in selection order: Cy, Bob, Ann.
        QCOMPARE(pins, (QStringList { u"44"_qs, u"43"_qs, u"42"_qs }));
    }

    void forwardingAFileSharesItsDescriptor()
    {
        auto original = Message::create(u"fallback"_qs, session_->clock.nowMs());
        original->isReceived = true;
        original->isFile = true;
        original->fileData = sampleFile();
        ann_->addOrUpdateMessage(original);
        MessageActions actions(ann_, *session_->controller);
        actions.choose(original->globalID(), 4);
        // The file can be forwarded back into its own conversation. Both sends reuse the original
        // url, key, nonce and checksum, not a new upload.
        actions.forward({ team_->uid, ann_->uid });
        session_->clock.advance(std::chrono::seconds(4));
        const auto sent = sentMessages();
        QCOMPARE(sent.size(), 2);
        for (const auto& message : sent) {
            const auto& file = message.richmessage().filedata();
            QVERIFY(message.richmessage().isfile());
            QCOMPARE(QString::fromStdString(file.mediaurl()), u"https://objects/abc"_qs);
            QCOMPARE(QByteArray::fromStdString(file.fileencryptionkey()), QByteArray(32, 'k'));
            QCOMPARE(QByteArray::fromStdString(file.filenonce()), QByteArray(8, 'n'));
            QCOMPARE(QByteArray::fromStdString(file.filechecksum()), QByteArray(32, 'c'));
        }
    }

    void infoCardAndRecipientRows()
    {
        auto message = Message::create(u"x"_qs, 1);
        // A contact chat always shows the single card. In a group, an empty recipient list shows
        // the loading card until recipients are known.
        QCOMPARE(infoCard(false, *message), InfoCard::Single);
        QCOMPARE(infoCard(true, *message), InfoCard::RecipientsLoading);
        // Unknown names, a repeat, no times and a time far in the future are shown as they came.
        const QTimeZone utc = QTimeZone::utc();
        // 00:30 on the last day of year 9999 in UTC, far later than any real delivery.
        const qint64 farFuture = QDateTime(QDate(9999, 12, 31), QTime(0, 30), utc).toMSecsSinceEpoch();
        message->messageRecipientList = {
            MessageRecipient { u"Stranger"_qs, 0, 0, u"https:/pics/s.png"_qs },
            MessageRecipient { u"Stranger"_qs, farFuture, 86'400'000, QString() },
        };
        QCOMPARE(infoCard(true, *message), InfoCard::Recipients);
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        // A zero time is shown as "-". The single slash in the picture link comes back as "//".
        // The hour after midnight is written as 24. The second time, 86,400,000 ms, is read as a
        // moment one day after the epoch, 2 Jan 00:00 UTC, shown as "02 Jan 24:00". The same name
        // twice gives two rows.
        QCOMPARE(recipientRows(*message, utc, english),
            (QList<RecipientRow> {
                { u"Stranger"_qs, u"https://pics/s.png"_qs, u"-"_qs, u"-"_qs },
                { u"Stranger"_qs, QString(), u"31 Dec 24:30"_qs, u"02 Jan 24:00"_qs },
            }));
        // The month as the user's locale writes it.
        const QList<RecipientRow> german = recipientRows(*message, utc, QLocale(QLocale::German, QLocale::Germany));
        QCOMPARE(german.at(1).readText, u"31 Dez. 24:30"_qs);
    }

    // The panel repeats the message as its sent bubble draws it: lines, links and markup as
    // text, and for a file message its tile and caption.
    void infoPanelShowsTheMessageAsItsBubbleDoes()
    {
        // The controller is bound to Ann's uid, so it follows showMessageInfo calls on that
        // conversation.
        MessageInfoPopupController info;
        info.setUid(ann_->uid);
        const auto text = addSettled(ann_, u"first line\n<img src=\"https://example.org/x.png\"> see example.org"_qs);
        ann_->showMessageInfo(text);
        QTRY_VERIFY(info.shown());
        QVERIFY(info.showsText() && !info.showsTile());
        QCOMPARE(info.linkedText(), bubbleLinkedText(*text));
        // The line break becomes <br> and the markup is escaped as text. The bare domain becomes a
        // link with a "link:" target.
        QVERIFY(info.linkedText().contains(u"first line<br>&lt;img src="_qs));
        QVERIFY(info.linkedText().contains(u"<a href=\"link:"_qs));

        const auto file = addSettled(ann_, QString());
        file->isFile = true;
        file->fileData = sampleFile(); // captioned "the report"
        ann_->showMessageInfo(file);
        QTRY_COMPARE(info.messageAt(0), file);
        QVERIFY(info.showsTile() && info.showsText());
        QVERIFY(info.linkedText().contains(u"the report"_qs));
        // Removing the caption from the same message hides the text part without another
        // showMessageInfo call.
        file->fileData->caption.reset();
        QVERIFY(info.showsTile() && !info.showsText());
    }

    void tickBoxesFollowTheChoice()
    {
        // The only group conversation created here, so it is row 0 of the model.
        Conversation::findOrCreateGroupBy(u"g-ann"_qs, u"Ann"_qs);
        ForwardListModel model;
        QAbstractItemModelTester tester(&model);
        const QModelIndex row = model.index(0);
        QCOMPARE(row.data(ForwardListModel::TickBoxGlyphRole).toString(), icons::glyphFor(icons::CheckBoxBlank));
        QCOMPARE(row.data(ForwardListModel::TickBoxColorRole).value<QColor>(), QColor(0x80, 0x80, 0x80));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // One toggle gives one dataChanged that lists the glyph role. The glyph and colour then
        // switch to the ticked ones.
        model.toggle(0);
        QCOMPARE(changed.count(), 1);
        QVERIFY(changed.first().at(2).value<QList<int>>().contains(ForwardListModel::TickBoxGlyphRole));
        QCOMPARE(row.data(ForwardListModel::TickBoxGlyphRole).toString(), icons::glyphFor(icons::CheckBox));
        QCOMPARE(row.data(ForwardListModel::TickBoxColorRole).value<QColor>(), QColor(0x23, 0x5A, 0x71));
    }

    void namesLineAndSearch_data()
    {
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("names");
        QTest::newRow("three") << QStringList { u"Ann"_qs, u"Bob"_qs, u"Cy"_qs } << u"Ann, Bob, Cy"_qs;
        QTest::newRow("in ticking order") << QStringList { u"Cy"_qs, u"Ann"_qs } << u"Cy, Ann"_qs;
        // A conversation with an empty name can be ticked but adds nothing to the names line. It
        // still counts in selectedUids.
        QTest::newRow("an empty name adds nothing") << QStringList { QString(), u"Bob"_qs } << u"Bob"_qs;
        QTest::newRow("none") << QStringList {} << QString();
    }
    void namesLineAndSearch()
    {
        QFETCH(QStringList, ticked);
        QFETCH(QString, names);
        // Creates four groups, one of them without a name. Their ids are "g-" plus the name, and
        // the unnamed one is simply "g-".
        for (const QString& name : { u"Ann"_qs, u"Bob"_qs, u"Cy"_qs, QString() }) {
            Conversation::findOrCreateGroupBy(u"g-"_qs + name, name);
        }
        ForwardListModel model;
        QAbstractItemModelTester tester(&model);
        LogCapture log;
        for (const QString& name : ticked) {
            // Each search narrows the list before the exact name is found through the "name" role.
            // The first hit's row is then toggled.
            model.search(name.isEmpty() ? u"   "_qs : name); // spaces list every conversation
            const int row
                = model.match(model.index(0), model.roleNames().key("name"), name, 1, Qt::MatchExactly).value(0).row();
            model.toggle(row);
        }
        // Names join with ", " in the order they were ticked, not the order of the list.
        QCOMPARE(model.selectedNames(), names);
        QCOMPARE(model.selectedUids().size(), ticked.size());
        model.search(u"b"_qs);
        // Only "Bob" contains "b", so the search logs a count of 1.
        QCOMPARE(log.lines().last(), u"Filtered conversation 1"_qs);
        // A search of spaces lists every conversation there is, including the test's Ann, Team and
        // any others.
        model.search(u" "_qs);
        QCOMPARE(model.count(), static_cast<int>(Conversation::all().size()));
    }
};

QTEST_GUILESS_MAIN(TestMessageActions)
#include "tst_message_actions.moc"
