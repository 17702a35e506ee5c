/*
 * Tests how NetworkImageSSL fetches avatar pictures over mutual TLS from a local HTTPS server
 * whose certificates come from a test authority. The fixture issues a client identity and starts
 * PictureServer once. Before each test it installs the client chain and key as MasterController's
 * tlsInfo, which the provider reads through pairingTls. fetch turns an address into an avatar
 * source, asks the provider for a 32x32 picture and waits for the answer. The tests then check the
 * image, the error string and the paths and client names the server recorded.
 */
#include "fakes/installation.h"
#include "platform/network_image_ssl.h"
#include "session/master_controller.h"
#include "shell/avatar_rules_qml.h"
#include "support/network_threads.h"
#include "support/test_pki.h"
#include "util/clock.h"

#include <QBuffer>
#include <QImage>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTest>

#include <memory>

using namespace vexora;

namespace {

// The picture server: HTTPS that insists on a client certificate from the test authority.
class PictureServer : public QObject {
public:
    // VerifyPeer with only the test authority trusted means a client without a certificate issued
    // by it cannot finish the handshake. The server key is read as an EC key.
    PictureServer(const test::TestPki& pki, QByteArray picture)
        : picture_(std::move(picture))
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(pki.server().certificate));
        config.setPrivateKey(QSslKey(pki.server().privateKey, QSsl::Ec));
        config.setCaCertificates(QSslCertificate::fromData(pki.caCertificate()));
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        server_.setSslConfiguration(config);
        // The loop drains every queued connection on each signal, because several may be waiting
        // when it is handled.
        connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) {
                serve(socket);
            }
        });
    }

    bool listen() { return server_.listen(QHostAddress::LocalHost); }
    [[nodiscard]] QString url(const QString& path) const
    {
        return u"https://127.0.0.1:%1%2"_qs.arg(server_.serverPort()).arg(path);
    }

    QStringList paths;
    QStringList clientNames;

private:
    // The socket becomes a child of the server so it lives as long as the server does. The
    // client's common name is recorded before any request is read.
    void serve(QSslSocket* socket)
    {
        socket->setParent(this);
        clientNames.append(socket->peerCertificate().subjectInfo(QSslCertificate::CommonName).value(0));
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            // The path is the second space-separated word of the data read, e.g. "GET /p.png
            // HTTP/1.1" gives "/p.png".
            const QByteArray request = socket->readAll();
            const QByteArray path = request.split(' ').value(1);
            paths.append(QString::fromLatin1(path));
            QByteArray status = "200 OK";
            QByteArray body = picture_;
            // /missing.png answers 404. /text.png answers 200 with bytes that are not an image.
            // Any other path gets the PNG.
            if (path == "/missing.png") {
                status = "404 Not Found";
                body = "nothing here";
            } else if (path == "/text.png") {
                body = "not a picture";
            }
            // Content-Length and Connection: close tell the client where the body ends, and the
            // socket is closed after the write.
            socket->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
                + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
    }

    QSslServer server_;
    QByteArray picture_;
};

QByteArray redSquarePng()
{
    QImage image(40, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

struct Fetched {
    QImage image;
    QString error;
};

Fetched fetch(NetworkImageSSL& provider, const QString& address)
{
    const QString source = AvatarRules().avatarSource(address);
    const QString prefix = u"image://avatar/"_qs;
    std::unique_ptr<QQuickImageResponse> response(
        provider.requestImageResponse(source.mid(prefix.size()), QSize(32, 32)));
    QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
    if (!finished.wait(20'000)) {
        return { {}, u"no answer"_qs };
    }
    // The texture factory is owned here. A null factory gives a null image.
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    return { texture ? texture->image() : QImage(), response->errorString() };
}

} // namespace

class TestNetworkImageSsl : public QObject {
    Q_OBJECT

    test::TestPki pki_ { u"Test CA"_qs, { u"127.0.0.1"_qs } };
    // The common name "desktop" is what the server must record in clientNames.
    test::PemIdentity client_ = pki_.issueClient(u"desktop"_qs);
    std::unique_ptr<PictureServer> server_;
    ManualScheduler clock_;
    test::Installation<MasterController> session_ { clock_, MqttLinkFactory {} };

private slots:
    void initTestCase()
    {
        test::awaitNetworkThreadsAtExit();
        server_ = std::make_unique<PictureServer>(pki_, redSquarePng());
        QVERIFY(server_->listen());
    }
    void init()
    {
        // Laid out as the pairing leaves it: the issued chain, also trusted for servers, and the key
        // in the pairing's one-line form.
        const QByteArray chain = client_.certificate + pki_.caCertificate();
        // init runs before each test, so the tlsInfo reset at 413 and the trust change at 426 do
        // not carry into later tests. The server's records are cleared for the same reason.
        MasterController::instance().tlsInfo = VXTLSInfo { chain, client_.privateKey, chain };
        server_->paths.clear();
        server_->clientNames.clear();
    }
    // tlsInfo is cleared once all tests have run.
    void cleanupTestCase() { MasterController::instance().tlsInfo.reset(); }

    void pictureThroughMutualTls()
    {
        NetworkImageSSL provider(&NetworkImageSSL::pairingTls);
        // The address comes with its double slash squeezed, as the phone sometimes sends it.
        const QString squeezed = server_->url(u"/p.png"_qs).replace(u"https://"_qs, u"https:/"_qs);
        const Fetched fetched = fetch(provider, squeezed);
        QCOMPARE(fetched.error, QString());
        // The server sends a 40x40 picture, and the provider returns the requested 32x32.
        QCOMPARE(fetched.image.size(), QSize(32, 32));
        QCOMPARE(server_->paths, QStringList { u"/p.png"_qs });
        QCOMPARE(server_->clientNames, QStringList { u"desktop"_qs });
        // Round: the centre is the picture, the corners are clear.
        QCOMPARE(fetched.image.pixelColor(16, 16), QColor(Qt::red));
        // A transparent corner and a red centre show the picture was cut to a circle.
        QCOMPARE(fetched.image.pixelColor(0, 0).alpha(), 0);
    }

    void noPictureLeavesTheInitials_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("paired");
        QTest::newRow("not found") << u"/missing.png"_qs << true;
        QTest::newRow("not a picture") << u"/text.png"_qs << true;
        QTest::newRow("no pairing") << u"/p.png"_qs << false;
    }
    void noPictureLeavesTheInitials()
    {
        QFETCH(QString, path);
        QFETCH(bool, paired);
        // In the unpaired row, tlsInfo is cleared, and the provider must fail without a request
        // reaching the server: paths stays empty.
        if (!paired) {
            MasterController::instance().tlsInfo.reset();
        }
        NetworkImageSSL provider(&NetworkImageSSL::pairingTls);
        const Fetched fetched = fetch(provider, server_->url(path));
        QVERIFY(fetched.image.isNull());
        QVERIFY(!fetched.error.isEmpty());
        // The error must come from the provider, not from fetch's timeout.
        QVERIFY(fetched.error != u"no answer");
        QCOMPARE(server_->paths.size(), paired ? 1 : 0);
    }

    void serverOutsideThePairingIsRefused()
    {
        // Trusting only an unrelated authority: the picture server's certificate must fail.
        MasterController::instance().tlsInfo->trustedCertificates = client_.certificate;
        NetworkImageSSL provider(&NetworkImageSSL::pairingTls);
        const Fetched fetched = fetch(provider, server_->url(u"/p.png"_qs));
        QVERIFY(fetched.image.isNull());
        QVERIFY(fetched.error != u"no answer");
        QVERIFY(server_->paths.isEmpty());
    }
};

QTEST_MAIN(TestNetworkImageSsl)
#include "tst_network_image_ssl.moc"
