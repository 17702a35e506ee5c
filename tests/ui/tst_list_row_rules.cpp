/*
 * Table-driven Qt tests for the pure rules that draw a row of the conversation list: last-seen
 * time texts, avatar initials and colours, URL repair, delivery ticks, shortened previews,
 * subtitles, the unread badge, the open row's look and the sentence a screen reader speaks. Each
 * *_data slot fills a QTest table, and its partner slot fetches one row at a time and compares the
 * rule's output with it. A fresh SessionFixture is built before each test function and destroyed
 * after it, so conversations created through findOrCreate calls start from a new session each
 * time. Times are measured against one fixed reference instant, never the real clock.
 */
#include "fakes/session_fixture.h"
#include "rules/avatar.h"
#include "rules/list_row.h"
#include "rules/ticks.h"
#include "rules/time_texts.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

using namespace vexora;
using namespace vexora::display;
using namespace vexora::test;

namespace {

// One hour is 3,600,000 ms and dayMs is 86,400,000 ms; every timeText row is built from these
// spans.
constexpr qint64 hourMs = 60LL * 60 * 1000;
constexpr qint64 dayMs = 24 * hourMs;

// Saturday 10 February 2024, 12:00 in the test's time zone (UTC, set by CTest).
qint64 referenceNow()
{
    // A QDateTime built without a zone is read as local time, so this value and every expected
    // clock text below depend on the zone the process runs in.
    return QDateTime(QDate(2024, 2, 10), QTime(12, 0)).toMSecsSinceEpoch();
}

MessagePtr textMessage(const QString& text)
{
    // A fixed creation time keeps the messages made here independent of when the test runs.
    return Message::create(text, 1'700'000'000'000);
}

} // namespace

// Registering MessageMark lets it be a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(vexora::MessageMark)

class TestListRowRules : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;

private slots:
    // Runs before every test function and replaces the fixture; the previous one is already gone
    // because cleanup reset it.
    void init() { session_ = std::make_unique<SessionFixture>(); }
    void cleanup() { session_.reset(); }

    // The rows show that the text depends on the elapsed span, not on calendar days. Under one day
    // gives the clock time with a trailing space, one day up to just under two gives Yesterday,
    // two days up to just under seven gives the weekday, and seven days or more gives dd/MM/yyyy.
    // From Saturday 12:00, 23 hours back is Friday 13:00, yet it still shows "13:00 ", and 7 days
    // minus 1 ms is still "Saturday".
    void timeText_data()
    {
        QTest::addColumn<qint64>("ago");
        QTest::addColumn<QString>("expected");
        const qint64 now = referenceNow();
        QTest::newRow("no time") << now << QString();
        // With now + 5 as ago the timestamp becomes -5, which, like zero, gets no text at all.
        QTest::newRow("negative time") << now + 5 << QString();
        QTest::newRow("just now") << qint64(0) << u"12:00 "_qs;
        QTest::newRow("23 hours") << 23 * hourMs << u"13:00 "_qs;
        // A negative ago puts the message 3 hours in the future; it still falls in the under-a-day
        // case and shows its own clock time, 15:00.
        QTest::newRow("ahead of now") << -3 * hourMs << u"15:00 "_qs;
        QTest::newRow("exactly a day") << dayMs << u"Yesterday"_qs;
        QTest::newRow("25 hours, same calendar day rule ignored") << 25 * hourMs << u"Yesterday"_qs;
        QTest::newRow("just under two days") << 2 * dayMs - 1 << u"Yesterday"_qs;
        QTest::newRow("two days") << 2 * dayMs << u"Thursday"_qs;
        QTest::newRow("three days") << 3 * dayMs << u"Wednesday"_qs;
        QTest::newRow("just under a week") << 7 * dayMs - 1 << u"Saturday"_qs;
        // Exactly seven days back is Saturday 3 February 12:00, the first point that switches from
        // the weekday name to the full date.
        QTest::newRow("a week") << 7 * dayMs << u"03/02/2024"_qs;
        QTest::newRow("eight days") << 8 * dayMs << u"02/02/2024"_qs;
    }
    void timeText()
    {
        QFETCH(qint64, ago);
        QFETCH(QString, expected);
        const qint64 now = referenceNow();
        // "no time" passes the whole epoch span as `ago`, giving t = 0; "negative" gives t = -5.
        QCOMPARE(timestampToLastSeen(now - ago, now), expected);
    }

    // Groups take up to two leading letters and contacts one, both upper-cased; a one-letter group
    // gives just that letter, and an empty name gives an empty string rather than a placeholder.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isGroup");
        QTest::addColumn<QString>("expected");
        QTest::newRow("group of one letter") << u"x"_qs << true << u"X"_qs;
        QTest::newRow("group") << u"team"_qs << true << u"TE"_qs;
        QTest::newRow("contact") << u"bob"_qs << false << u"B"_qs;
        QTest::newRow("empty name") << QString() << false << QString();
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(bool, isGroup);
        QFETCH(QString, expected);
        QCOMPARE(getInitials(name, isGroup), expected);
    }

    void properUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("squeezed slash") << u"https:/host/p.png"_qs << u"https://host/p.png"_qs;
        QTest::newRow("already right") << u"https://host/p.png"_qs << u"https://host/p.png"_qs;
        QTest::newRow("plain http") << u"http://host/p.png"_qs << u"http://host/p.png"_qs;
        QTest::newRow("empty") << QString() << QString();
    }
    void properUrl()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(getProperUrl(url), expected);
    }

    // A name's colour comes from a hash with a fixed seed, so a chat keeps its colours from one run
    // to the next; a contact without a name gets the unnamed colour.
    void colours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRgb>("color");
        QTest::newRow("Ann") << u"Ann"_qs << QRgb(0xFF81C784);
        QTest::newRow("b") << u"b"_qs << QRgb(0xFFFFB74D);
        // For this row name.left(1) is a single UTF-16 unit, the high surrogate, so the avatar
        // check keys its colour on that unit, not on the whole emoji.
        QTest::newRow("emoji") << u"\U0001F600"_qs << QRgb(0xFF9575CD);
        QTest::newRow("accented") << u"Zo\u00eb"_qs << QRgb(0xFFD4E157);
        // The "#" row stands for a contact without a name: the colours test passes avatarColor an
        // empty string for it and expects the colour that getColor gives "#".
        QTest::newRow("unnamed") << u"#"_qs << QRgb(0xFF7986CB);
    }

    void colours()
    {
        QFETCH(QString, name);
        QFETCH(QRgb, color);
        // Both sides are compared as hex strings, so a failing row prints readable colour values
        // instead of large decimal integers.
        QCOMPARE(QString::number(VXColorGenerator::getColor(name), 16), QString::number(color, 16));
        // The avatar colours by the first letter; an empty name still gets one.
        QCOMPARE(avatarColor(name == u"#" ? QString() : name), VXColorGenerator::getColor(name.left(1)));
    }

    // The rows fix the precedence. A received message, a status line or a withdrawn message gets
    // no mark, even when it is pending or carries status 9. Failed outranks pending, and otherwise
    // pending gives Sending. After that the status value picks the mark: 10 gives Sent, 9 Read and
    // 8 Delivered. An unrecognised status 0 gives Sent in a group but None for a contact.
    void ticks_data()
    {
        QTest::addColumn<bool>("received");
        QTest::addColumn<bool>("statusLine");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("failed");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("group");
        QTest::addColumn<MessageMark>("expected");
        const int plain = Message::DesktopType;
        QTest::newRow("received") << true << false << plain << false << false << 9 << false << MessageMark::None;
        QTest::newRow("status line") << false << true << plain << true << false << 9 << false << MessageMark::None;
        QTest::newRow("withdrawn") << false << false << int(Message::WithdrawnType) << true << false << 9 << false
                                   << MessageMark::None;
        QTest::newRow("pending") << false << false << plain << true << false << 9 << false << MessageMark::Sending;
        QTest::newRow("failed") << false << false << plain << true << true << 0 << false << MessageMark::Failed;
        QTest::newRow("sent") << false << false << plain << false << false << 10 << false << MessageMark::Sent;
        QTest::newRow("read") << false << false << plain << false << false << 9 << false << MessageMark::Read;
        QTest::newRow("delivered") << false << false << plain << false << false << 8 << false << MessageMark::Delivered;
        QTest::newRow("unknown status, group")
            << false << false << plain << false << false << 0 << true << MessageMark::Sent;
        QTest::newRow("unknown status, contact")
            << false << false << plain << false << false << 0 << false << MessageMark::None;
    }
    void ticks()
    {
        QFETCH(bool, received);
        QFETCH(bool, statusLine);
        QFETCH(int, type);
        QFETCH(bool, pending);
        QFETCH(bool, failed);
        QFETCH(int, status);
        QFETCH(bool, group);
        QFETCH(MessageMark, expected);
        // The seven fields the rule reads are all set from the row, so each row's outcome depends
        // only on its columns.
        Message message(u"hi"_qs, 1);
        message.isReceived = received;
        message.isStatus = statusLine;
        message.type = type;
        message.isPending = pending;
        message.isFailed = failed;
        message.status = status;
        message.isGroupMessage = group;
        QCOMPARE(getColorForMessage(message), expected);
    }

    // The limit counts UTF-16 units: up to 64 the text stays whole, and above that only the first
    // 30 units are kept. 33 emoji are 66 units, so they are cut to 30 units, which is exactly 15
    // emoji.
    void messageText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        const QString emoji = u"\U0001F600"_qs; // two UTF-16 units
        QTest::newRow("short") << u"hello"_qs << u"hello"_qs;
        QTest::newRow("64 units whole") << QString(64, u'a') << QString(64, u'a');
        QTest::newRow("65 units cut to 30") << QString(35, u'a') + QString(30, u'b') << QString(30, u'a');
        QTest::newRow("32 emoji are 64 units") << emoji.repeated(32) << emoji.repeated(32);
        QTest::newRow("33 emoji cut to 15") << emoji.repeated(33) << emoji.repeated(15);
    }
    void messageText()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(shortenedMessageText(text), expected);
    }

    // No messages, or a status line in a contact chat, give an empty subtitle, while in a group
    // the status line's own text shows. A file message shows a label by its fileType in italics
    // with its icon: 0 Image, 1 Video, 4 File, and "other" when there is no file data. A withdrawn
    // message keeps its text but turns italic and loses its tick.
    void subtitle_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<QString>("newest"); // "", "status", "text", "withdrawn", "file:<type|none>"
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("italic");
        QTest::addColumn<QString>("fileIcon");
        QTest::addColumn<MessageMark>("tick");
        QTest::newRow("no messages") << false << QString() << u"empty"_qs << QString() << false << QString()
                                     << MessageMark::None;
        QTest::newRow("contact status line")
            << false << u"status"_qs << u"empty"_qs << QString() << false << QString() << MessageMark::None;
        QTest::newRow("group status line")
            << true << u"status"_qs << u"text"_qs << u"joined"_qs << false << QString() << MessageMark::None;
        QTest::newRow("pending text") << false << u"text"_qs << u"text"_qs << u"joined"_qs << false << QString()
                                      << MessageMark::Sending;
        QTest::newRow("withdrawn") << false << u"withdrawn"_qs << u"text"_qs << u"joined"_qs << true << QString()
                                   << MessageMark::None;
        QTest::newRow("file without data")
            << false << u"file:none"_qs << u"file"_qs << u"other"_qs << true << u"file"_qs << MessageMark::Sending;
        QTest::newRow("image") << false << u"file:0"_qs << u"file"_qs << u"Image"_qs << true << u"image"_qs
                               << MessageMark::Sending;
        QTest::newRow("video") << false << u"file:1"_qs << u"file"_qs << u"Video"_qs << true << u"video"_qs
                               << MessageMark::Sending;
        QTest::newRow("document") << true << u"file:4"_qs << u"file"_qs << u"File"_qs << true << u"file"_qs
                                  << MessageMark::Sending;
    }
    void subtitle()
    {
        QFETCH(bool, group);
        QFETCH(QString, newest);
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(bool, italic);
        QFETCH(QString, fileIcon);
        QFETCH(MessageMark, tick);
        // The group flag picks which kind of conversation the subtitle is generated for.
        const ConversationPtr conversation = group ? Conversation::findOrCreateGroupBy(u"g1"_qs, u"Team"_qs)
                                                   : Conversation::findOrCreateContactBy(7, u"Ann"_qs, std::nullopt);
        if (!newest.isEmpty()) {
            // Every added message is pending with the text "joined", which is why the text and
            // file rows expect the Sending tick and the text "joined".
            auto message = textMessage(u"joined"_qs);
            message->isPending = true;
            message->isStatus = newest == u"status";
            if (newest == u"withdrawn") {
                message->type = Message::WithdrawnType;
            }
            if (newest.startsWith(u"file:")) {
                message->isFile = true;
                // mid(5) drops the five characters of "file:", leaving the type number or "none".
                const QString fileType = newest.mid(5);
                // With "none", fileData stays unset, which is the case that gives the "other"
                // label.
                if (fileType != u"none") {
                    vexora::FileData data;
                    data.fileType = fileType.toInt();
                    message->fileData = data;
                }
            }
            conversation->addMessage(message);
        }
        // The subtitle is generated only after the message is added; its kind is compared by name
        // through subtitleKindName.
        const Subtitle subtitle = generateSubtitle(*conversation);
        QCOMPARE(subtitleKindName(subtitle.kind), kind);
        QCOMPARE(subtitle.text, text);
        QCOMPARE(subtitle.italic, italic);
        QCOMPARE(subtitle.fileIcon, fileIcon);
        QCOMPARE(subtitle.tick, tick);
    }

    // The badge needs a non-zero unreadCount and shows unless the conversation passed second is
    // this same one; nullptr stands for no open conversation. A new contact shows none.
    void unreadBadge()
    {
        const auto ann = Conversation::findOrCreateContactBy(7, u"Ann"_qs, std::nullopt);
        const auto bob = Conversation::findOrCreateContactBy(8, u"Bob"_qs, std::nullopt);
        QVERIFY(!unreadBadgeVisible(*ann, nullptr));
        ann->unreadCount = 3;
        QVERIFY(unreadBadgeVisible(*ann, nullptr));
        QVERIFY(unreadBadgeVisible(*ann, bob.get()));
        QVERIFY(!unreadBadgeVisible(*ann, ann.get()));
    }

    // The open row is set apart by a black secondary colour and a ground that does not change on
    // hover. Only its Text subtitle is raised to weight 600; File and Empty stay at 400. Other
    // rows use black at 54% opacity, weight 400 and a different ground on hover.
    void openRowStandsOut_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("secondary");
        QTest::addColumn<int>("weight");
        QTest::addColumn<QColor>("ground");
        QTest::addColumn<QColor>("hoverGround");
        const QColor black(Qt::black);
        const QColor grey = QColor::fromRgbF(0, 0, 0, 0.54f);
        const QColor open(0xE0, 0xE0, 0xE0);
        const QColor plain(0xFA, 0xFA, 0xFA);
        const QColor hovered(0xF0, 0xF0, 0xF0);
        QTest::newRow("open, text") << true << int(Subtitle::Kind::Text) << black << 600 << open << open;
        QTest::newRow("open, file label") << true << int(Subtitle::Kind::File) << black << 400 << open << open;
        QTest::newRow("open, empty") << true << int(Subtitle::Kind::Empty) << black << 400 << open << open;
        QTest::newRow("other, text") << false << int(Subtitle::Kind::Text) << grey << 400 << plain << hovered;
        QTest::newRow("other, file label") << false << int(Subtitle::Kind::File) << grey << 400 << plain << hovered;
    }

    void openRowStandsOut()
    {
        QFETCH(bool, selected);
        QFETCH(int, kind);
        // The kind travels through the table as an int and is cast back to Subtitle::Kind here.
        const RowLook look = conversationRowLook(selected, Subtitle::Kind(kind));
        // QTEST fetches the named column and compares in one step, so these expected values need
        // no QFETCH.
        QTEST(look.secondary, "secondary");
        QTEST(look.subtitleWeight, "weight");
        QTEST(look.ground, "ground");
        QTEST(look.hoverGround, "hoverGround");
    }

    // The spoken name gives the conversation name, then the subtitle, then the time with its
    // trailing space trimmed, then the unread count in singular or plural, then "Muted", each
    // ended by a stop. An empty subtitle or time is left out, and a rename is picked up on the
    // next call.
    void conversationRowsAreNamedForScreenReaders()
    {
        const auto ann = Conversation::findOrCreateContactBy(7, u"Ann"_qs, std::nullopt);
        QCOMPARE(conversationAccessibleName(*ann, QString(), QString()), u"Ann."_qs);
        QCOMPARE(conversationAccessibleName(*ann, u"See you"_qs, u"12:04 "_qs), u"Ann. See you. 12:04."_qs);
        ann->unreadCount = 1;
        QCOMPARE(conversationAccessibleName(*ann, u"See you"_qs, u"12:04 "_qs),
            u"Ann. See you. 12:04. 1 unread message."_qs);
        ann->unreadCount = 3;
        ann->isMute = true;
        QCOMPARE(conversationAccessibleName(*ann, u"See you"_qs, u"Yesterday"_qs),
            u"Ann. See you. Yesterday. 3 unread messages. Muted."_qs);
        ann->name = u"Bob Baker"_qs;
        QCOMPARE(conversationAccessibleName(*ann, u"Thanks, done."_qs, u"01:10 "_qs),
            u"Bob Baker. Thanks, done. 01:10. 3 unread messages. Muted."_qs);
    }

    // Each part is trimmed and blank parts are dropped. A part already ending in ".", "?", "!" or
    // an ellipsis keeps its ending; the others get a stop. The parts are then joined by one space,
    // and a stop inside a part, as in "e.g.", is left alone.
    void sentencesAreJoinedWithoutDoublePunctuation_data()
    {
        QTest::addColumn<QStringList>("parts");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("plain parts") << QStringList { u"Ann"_qs, u"See you"_qs } << u"Ann. See you."_qs;
        QTest::newRow("ends with a stop") << QStringList { u"Ann"_qs, u"Done."_qs } << u"Ann. Done."_qs;
        QTest::newRow("question and exclamation") << QStringList { u"Really?"_qs, u"Yes!"_qs } << u"Really? Yes!"_qs;
        QTest::newRow("ellipsis") << QStringList { u"Well\u2026"_qs, u"12:04 "_qs } << u"Well\u2026 12:04."_qs;
        QTest::newRow("blank parts left out") << QStringList { u"Ann"_qs, u"  "_qs, QString() } << u"Ann."_qs;
        QTest::newRow("a stop inside is kept") << QStringList { u"e.g. this"_qs } << u"e.g. this."_qs;
    }
    void sentencesAreJoinedWithoutDoublePunctuation()
    {
        QFETCH(QStringList, parts);
        QTEST(spokenSentences(parts), "spoken");
    }
};

// Runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestListRowRules)
#include "tst_list_row_rules.moc"
