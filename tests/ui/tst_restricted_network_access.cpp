/*
 * Checks that a network access manager made by RestrictedNetworkAccessFactory refuses the remote
 * schemes tried (http, https, ftp) without opening a connection, logs one line per refusal with
 * the user, password and query left out, and still serves local files and data URLs. A
 * CountingListener on the loopback address counts the TCP connections it accepts, so a count of
 * zero shows that no request reached it. The first test proves the listener does count by sending
 * one request through an ordinary manager, then resets the count. finishedGet waits for each
 * reply's finished() signal, and the last test drives refusals through a QML engine set up by
 * restrictNetworkAccess.
 */
#include "fakes/log_capture.h"
#include "platform/app_setup.h"
#include "platform/restricted_network_access.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vexora;
using namespace vexora::test;

namespace {

// A local HTTP listener that counts the connections made to it.
class CountingListener : public QObject {
    Q_OBJECT
public:
    CountingListener()
    {
        // Drains every pending connection in one pass, since one newConnection signal can stand
        // for several sockets; each is counted, sent an empty 404 and closed.
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                socket->disconnectFromHost();
                // Deleting on disconnected rather than at once lets the written reply go out
                // before the socket is destroyed.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        // No port is given, so the system picks a free one, which address() reads back; whether
        // this worked is checked once in initTestCase.
        listening = server_.listen(QHostAddress::LocalHost);
    }
    [[nodiscard]] QString address() const { return u"http://127.0.0.1:"_qs + QString::number(server_.serverPort()); }

    bool listening = false;
    // Public and written by the tests, which reset it to zero after a request that is meant to
    // arrive.
    int connections = 0;

private:
    QTcpServer server_;
};

// The reply once it has reported its end, or null if it never did. Callers connect only after
// get() has returned, so even a reply that is finished at once must still emit finished().
std::unique_ptr<QNetworkReply> finishedGet(QNetworkAccessManager& network, const QUrl& url)
{
    // The caller owns the reply; the unique_ptr deletes it on every path, including the timeout.
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // Waits up to ten seconds; on timeout null is returned, which the callers' QVERIFY turns into
    // a failure.
    if (!finished.wait(10'000)) {
        return nullptr;
    }
    return reply;
}

} // namespace

class TestRestrictedNetworkAccess : public QObject {
    Q_OBJECT

    CountingListener listener_;
    QTemporaryDir dir_;

private slots:
    // Every test below reads the listener's count, so nothing is worth running if the loopback
    // port could not be opened.
    void initTestCase() { QVERIFY(listener_.listening); }

    // The listener answers a manager that is not restricted: the counts below mean something.
    void listenerCountsAnOrdinaryRequest()
    {
        QNetworkAccessManager ordinary;
        const auto reply = finishedGet(ordinary, QUrl(listener_.address() + u"/x.png"_qs));
        QVERIFY(reply);
        QCOMPARE(listener_.connections, 1);
        // Reset so the later tests can expect zero; QTest runs the slots in declaration order, so
        // this runs before them.
        listener_.connections = 0;
    }

    void remoteRequestsAreRefusedWithOneLine_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("http") << u"http"_qs;
        QTest::newRow("https") << u"https"_qs;
        QTest::newRow("ftp") << u"ftp"_qs;
    }

    void remoteRequestsAreRefusedWithOneLine()
    {
        QFETCH(QString, scheme);
        RestrictedNetworkAccessFactory factory;
        std::unique_ptr<QNetworkAccessManager> network(factory.create(nullptr));
        const QUrl url(listener_.address().replace(u"http"_qs, scheme).replace(u"://"_qs, u"://me:secret@"_qs)
            + u"/x.png?token=abc#frag"_qs);
        LogCapture log;
        const auto reply = finishedGet(*network, url);
        QVERIFY(reply);
        QVERIFY(reply->isFinished());
        // A refusal is reported as a finished reply carrying ContentAccessDenied and no body, not
        // as a reply that never ends.
        QCOMPARE(reply->error(), QNetworkReply::ContentAccessDenied);
        QVERIFY(reply->readAll().isEmpty());
        // The factory's count, the listener's count and the log must all agree: exactly one
        // request refused and no connection opened.
        QCOMPARE(factory.refusedCount(), 1);
        QCOMPARE(listener_.connections, 0);
        QCOMPARE(log.lines().size(), 1);
        const QString line = log.lines().first();
        QVERIFY2(line.startsWith(u"Refused a network request of the screens: "_qs + scheme), qPrintable(line));
        QVERIFY(line.contains(u"127.0.0.1"_qs));
        // The logged line keeps the scheme and host but none of the user name, the password or the
        // query.
        QVERIFY(!line.contains(u"secret"_qs) && !line.contains(u"me:"_qs) && !line.contains(u"token"_qs));
    }

    void localFilesAndDataStillLoad()
    {
        QFile file(dir_.filePath(u"a.txt"_qs));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("local") == 5);
        file.close();
        RestrictedNetworkAccessFactory factory;
        std::unique_ptr<QNetworkAccessManager> network(factory.create(nullptr));
        LogCapture log;
        // file: and data: URLs go through the same restricted manager and must give their content
        // back unchanged, with nothing refused or logged.
        const auto local = finishedGet(*network, QUrl::fromLocalFile(file.fileName()));
        const auto inlined = finishedGet(*network, QUrl(u"data:text/plain,inline"_qs));
        QVERIFY(local && inlined);
        QCOMPARE(local->readAll(), QByteArray("local"));
        QCOMPARE(inlined->readAll(), QByteArray("inline"));
        QCOMPARE(factory.refusedCount(), 0);
        QVERIFY(log.lines().isEmpty());
    }

    // What a rich text item or an image with an outside address would fetch through an engine
    // set up as the application sets up its own.
    void engineFetchesNothingRemote()
    {
        QQmlEngine engine;
        // Counting from the value before the component is created keeps the check independent of
        // any refusals made earlier on this factory.
        const RestrictedNetworkAccessFactory& factory = restrictNetworkAccess(engine);
        const int before = factory.refusedCount();
        const QByteArray qml = "import QtQuick\nItem {\n"
                               "  Text { textFormat: Text.RichText; text: '<img src=\"ADDRESS/rich.png\">' }\n"
                               "  Image { source: 'ADDRESS/plain.png' }\n}\n";
        QQmlComponent component(&engine);
        // ADDRESS becomes the listener's base URL in both places: once in a rich-text img and once
        // in an Image source.
        component.setData(QByteArray(qml).replace("ADDRESS", listener_.address().toLatin1()), QUrl());
        LogCapture log;
        std::unique_ptr<QObject> item(component.create());
        QVERIFY2(item, qPrintable(component.errorString()));
        // QTRY waits because the engine starts these fetches asynchronously; two refusals are
        // expected, one per remote reference.
        QTRY_COMPARE(factory.refusedCount(), before + 2);
        QCOMPARE(listener_.connections, 0);
        QCOMPARE(log.lines().filter(u"Refused a network request of the screens"_qs).size(), 2);
    }
};

QTEST_MAIN(TestRestrictedNetworkAccess)
#include "tst_restricted_network_access.moc"
