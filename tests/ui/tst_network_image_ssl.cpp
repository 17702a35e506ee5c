#include "fakes/installation.h"
#include "platform/network_image_ssl.h"
#include "session/master_controller.h"
#include "shell/avatar_rules_qml.h"
#include "support/network_threads.h"
#include "util/clock.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vexora;

namespace {

// A test PKI made with the openssl tool: one authority, a server certificate for 127.0.0.1 and
// a client certificate.
class TestPki {
public:
    bool make()
    {
        return dir_.isValid()
            && run({ u"req"_qs, u"-x509"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-keyout"_qs,
                path(u"ca.key"_qs), u"-out"_qs, path(u"ca.pem"_qs), u"-days"_qs, u"2"_qs, u"-subj"_qs,
                u"/CN=Test CA"_qs })
            && issue(u"server"_qs, u"/CN=127.0.0.1"_qs, u"subjectAltName=IP:127.0.0.1"_qs)
            && issue(u"client"_qs, u"/CN=desktop"_qs, u"extendedKeyUsage=clientAuth"_qs);
    }
    [[nodiscard]] QByteArray read(const QString& name) const
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    [[nodiscard]] QString path(const QString& name) const { return dir_.filePath(name); }
    bool issue(const QString& name, const QString& subject, const QString& extension)
    {
        QFile ext(path(name + u".ext"_qs));
        if (!ext.open(QIODevice::WriteOnly)) {
            return false;
        }
        ext.write(extension.toUtf8() + '\n');
        ext.close();
        return run({ u"req"_qs, u"-newkey"_qs, u"rsa:2048"_qs, u"-nodes"_qs, u"-keyout"_qs, path(name + u".key"_qs),
                   u"-out"_qs, path(name + u".csr"_qs), u"-subj"_qs, subject })
            && run({ u"rsa"_qs, u"-in"_qs, path(name + u".key"_qs), u"-traditional"_qs, u"-out"_qs,
                path(name + u".rsa"_qs) })
            && run({ u"x509"_qs, u"-req"_qs, u"-in"_qs, path(name + u".csr"_qs), u"-CA"_qs, path(u"ca.pem"_qs),
                u"-CAkey"_qs, path(u"ca.key"_qs), u"-CAcreateserial"_qs, u"-days"_qs, u"2"_qs, u"-extfile"_qs,
                path(name + u".ext"_qs), u"-out"_qs, path(name + u".pem"_qs) });
    }
    static bool run(const QStringList& arguments)
    {
        QProcess openssl;
        openssl.start(u"openssl"_qs, arguments);
        return openssl.waitForFinished(60'000) && openssl.exitStatus() == QProcess::NormalExit
            && openssl.exitCode() == 0;
    }

    QTemporaryDir dir_;
};

// The picture server: HTTPS that insists on a client certificate from the test authority.
class PictureServer : public QObject {
public:
    PictureServer(const TestPki& pki, QByteArray picture)
        : picture_(std::move(picture))
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(pki.read(u"server.pem"_qs)));
        config.setPrivateKey(QSslKey(pki.read(u"server.key"_qs), QSsl::Rsa));
        config.setCaCertificates(QSslCertificate::fromData(pki.read(u"ca.pem"_qs)));
        config.setPeerVerifyMode(QSslSocket::VerifyPeer);
        server_.setSslConfiguration(config);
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
    void serve(QSslSocket* socket)
    {
        socket->setParent(this);
        clientNames.append(socket->peerCertificate().subjectInfo(QSslCertificate::CommonName).value(0));
        connect(socket, &QSslSocket::readyRead, socket, [this, socket] {
            const QByteArray request = socket->readAll();
            const QByteArray path = request.split(' ').value(1);
            paths.append(QString::fromLatin1(path));
            QByteArray status = "200 OK";
            QByteArray body = picture_;
            if (path == "/missing.png") {
                status = "404 Not Found";
                body = "nothing here";
            } else if (path == "/text.png") {
                body = "not a picture";
            }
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

// The pairing's own form: PEM with the whole Base64 body on one line.
QByteArray oneLinePem(const QByteArray& pem)
{
    QList<QByteArray> lines = pem.trimmed().split('\n');
    const QByteArray begin = lines.takeFirst().trimmed();
    const QByteArray end = lines.takeLast().trimmed();
    QByteArray body;
    for (const QByteArray& line : lines) {
        body += line.trimmed();
    }
    return begin + "\r\n" + body + "\r\n" + end;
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
    std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
    return { texture ? texture->image() : QImage(), response->errorString() };
}

} // namespace

class TestNetworkImageSsl : public QObject {
    Q_OBJECT

    TestPki pki_;
    std::unique_ptr<PictureServer> server_;
    ManualScheduler clock_;
    test::Installation<MasterController> session_ { clock_, MqttLinkFactory {} };

private slots:
    void initTestCase()
    {
        test::awaitNetworkThreadsAtExit();
        QVERIFY2(pki_.make(), "openssl could not make the test certificates");
        server_ = std::make_unique<PictureServer>(pki_, redSquarePng());
        QVERIFY(server_->listen());
    }
    void init()
    {
        // Laid out as the pairing leaves it: the issued chain, also trusted for servers.
        const QByteArray chain = pki_.read(u"client.pem"_qs) + pki_.read(u"ca.pem"_qs);
        MasterController::instance().tlsInfo = VXTLSInfo { chain, oneLinePem(pki_.read(u"client.rsa"_qs)), chain };
        server_->paths.clear();
        server_->clientNames.clear();
    }
    void cleanupTestCase() { MasterController::instance().tlsInfo.reset(); }

    void pictureThroughMutualTls()
    {
        NetworkImageSSL provider(&NetworkImageSSL::pairingTls);
        // The address comes with its double slash squeezed, as the phone sometimes sends it.
        const QString squeezed = server_->url(u"/p.png"_qs).replace(u"https://"_qs, u"https:/"_qs);
        const Fetched fetched = fetch(provider, squeezed);
        QCOMPARE(fetched.error, QString());
        QCOMPARE(fetched.image.size(), QSize(32, 32));
        QCOMPARE(server_->paths, QStringList { u"/p.png"_qs });
        QCOMPARE(server_->clientNames, QStringList { u"desktop"_qs });
        // Round: the centre is the picture, the corners are clear.
        QCOMPARE(fetched.image.pixelColor(16, 16), QColor(Qt::red));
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
        if (!paired) {
            MasterController::instance().tlsInfo.reset();
        }
        NetworkImageSSL provider(&NetworkImageSSL::pairingTls);
        const Fetched fetched = fetch(provider, server_->url(path));
        QVERIFY(fetched.image.isNull());
        QVERIFY(!fetched.error.isEmpty());
        QVERIFY(fetched.error != u"no answer");
        QCOMPARE(server_->paths.size(), paired ? 1 : 0);
    }

    void serverOutsideThePairingIsRefused()
    {
        // Trusting only an unrelated authority: the picture server's certificate must fail.
        MasterController::instance().tlsInfo->trustedCertificates = pki_.read(u"client.pem"_qs);
        NetworkImageSSL provider(&NetworkImageSSL::pairingTls);
        const Fetched fetched = fetch(provider, server_->url(u"/p.png"_qs));
        QVERIFY(fetched.image.isNull());
        QVERIFY(fetched.error != u"no answer");
        QVERIFY(server_->paths.isEmpty());
    }
};

QTEST_MAIN(TestNetworkImageSsl)
#include "tst_network_image_ssl.moc"
