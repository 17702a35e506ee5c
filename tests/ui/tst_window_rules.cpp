/*
 * Checks the window-level rules: the title's unread count, the tray badge text, menu and search
 * inputs, address and version strings, and the QR payload and image. Each slot calls free
 * functions with plain values; init gives every slot a new SessionFixture, under which the
 * conversations are created.
 */
#include "fakes/session_fixture.h"
#include "model/conversation.h"
#include "platform/qr_image_provider.h"
#include "rules/window.h"

#include <QImage>
#include <QTest>

using namespace vexora;
using namespace vexora::display;
using namespace vexora::test;

class TestWindowRules : public QObject {
    Q_OBJECT

    std::unique_ptr<SessionFixture> session_;

private slots:
    void init() { session_ = std::make_unique<SessionFixture>(); }
    void cleanup() { session_.reset(); }

    void windowTitleCountsUnreadOfUnmutedChats()
    {
        const auto ann = Conversation::findOrCreateContactBy(7, u"Ann"_qs, std::nullopt);
        const auto bob = Conversation::findOrCreateContactBy(8, u"Bob"_qs, std::nullopt);
        const auto team = Conversation::findOrCreateGroupBy(u"g"_qs, u"Team"_qs);
        QCOMPARE(windowTitle({}), u"Vexora"_qs);
        QCOMPARE(windowTitle({ ann, bob, team }), u"Vexora"_qs);
        ann->unreadCount = 2;
        bob->unreadCount = 5;
        team->unreadCount = 40;
        team->isMute = true;
        // The muted team's 40 is left out, so 2 + 5 = 7.
        QCOMPARE(windowTitle({ ann, bob, team }), u"(7) Vexora"_qs);
        bob->unreadCount = -3; // nonsense from the phone
        // A negative count adds nothing, so 2 + 0 + the muted team gives 2.
        QCOMPARE(windowTitle({ ann, bob, team }), u"(2) Vexora"_qs);
        QCOMPARE(unreadCount({ ann, bob, team }), 2);
    }

    void trayBadge()
    {
        const QList<std::pair<qint64, QString>> cases { { -1, QString() }, { 0, QString() }, { 1, u"1"_qs },
            { 99, u"99"_qs }, { 100, u"99+"_qs }, { 123456789012, u"99+"_qs } };
        // Counts at or below zero give no badge, and anything above 99 shows "99+", even a count
        // too large for 32 bits.
        for (const auto& [unread, text] : cases) {
            QCOMPARE(trayBadgeText(unread), text);
        }
    }

    void menuAndSearchAndAddresses()
    {
        // An empty version gives no menu at all; otherwise the version heads the items.
        QCOMPARE(menuItems(QString()), QStringList());
        QCOMPARE(menuItems(u"v1.0.0"_qs), QStringList({ u"v1.0.0"_qs, u"Settings"_qs, u"Logout"_qs }));

        QCOMPARE(searchQuery(QString()), std::nullopt);
        QCOMPARE(searchQuery(u"   "_qs), std::nullopt);
        // A query is kept as given, leading blank included, unless it is blank only.
        QCOMPARE(searchQuery(u" ann"_qs), std::optional(u" ann"_qs));

        QCOMPARE(downloadsPageAddress(u"example.org/get"_qs), u"https://example.org/get"_qs);
        QCOMPARE(downloadsPageAddress(u"http://example.org"_qs), u"http://example.org"_qs);
        QCOMPARE(downloadsPageAddress(u"https://example.org"_qs), u"https://example.org"_qs);

        QCOMPARE(versionLine(QString(), u"38"_qs), QString());
        QCOMPARE(versionLine(u"1.0.0"_qs, u"38"_qs), u"1.0.0 (v38)"_qs);
        // The payload is the given text followed by ":195-140".
        QCOMPARE(qrPayload(u"QUJD"_qs), u"QUJD:195-140"_qs);
    }

    void qrImage()
    {
        const QImage image = QrImageProvider::encode(QByteArrayLiteral("QUJDREVGR0g=:195-140"));
        QVERIFY(!image.isNull());
        QCOMPARE(image.width(), image.height());
        // Quiet zone of four white modules, then the finder pattern's dark corner.
        QCOMPARE(qGray(image.pixel(3, 3)), 255);
        QCOMPARE(qGray(image.pixel(4, 4)), 0);
        // A different text is a different code.
        QVERIFY(image != QrImageProvider::encode(QByteArrayLiteral("other:195-140")));
    }
};

QTEST_GUILESS_MAIN(TestWindowRules)
#include "tst_window_rules.moc"
