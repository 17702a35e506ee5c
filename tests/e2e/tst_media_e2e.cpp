// Attachments end to end: the client pairs with the phone simulator over its real pairing API
// and broker, a tile downloads what the phone sent, and the upload dialog sends a file that the
// phone then fetches from its object server and unseals. Every log line of the whole session, to
// the logout, is kept and searched for the session's secrets at the end.
#include "media/content_checks.h"
#include "media/file_sends.h"
#include "media/media_tile_controller.h"
#include "media/upload_dialog_controller.h"
#include "model/conversation.h"
#include "pages/master_page_controller.h"
#include "pairing/qr_manager.h"
#include "session/master_controller.h"
#include "session/mqtt_manager.h"
#include "shell/shell_services.h"
#include "support/network_threads.h"
#include "support/phone_sim.h"
#include "support/virtual_time_loop.h"
#include "transfer/download_register.h"
#include "transfer/upload_register_entry.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace vexora;
using namespace vexora::test;

namespace {

constexpr int timeoutMs = 90'000;
const QString bruno = u"0001001002"_qs;

QJsonObject cmd(const QString& name, QJsonObject fields = {})
{
    fields.insert(u"cmd"_qs, name);
    return fields;
}

QByteArray sha256(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QStringList& sessionLog()
{
    static QStringList lines;
    return lines;
}

QtMessageHandler& forwardedHandler()
{
    static QtMessageHandler handler = nullptr;
    return handler;
}

void keepAndForward(QtMsgType type, const QMessageLogContext& context, const QString& line)
{
    sessionLog().append(line);
    if (forwardedHandler() != nullptr) {
        forwardedHandler()(type, context, line);
    }
}

// The ways a secret could be written: as it is, in hex (either case) and in Base64 (both
// alphabets). Short secrets are searched whole; long ones (keys, certificates) by every window
// of 24 characters, so that a part of one is found as well.
QStringList encodingsOf(const QByteArray& secret)
{
    QStringList encoded { QString::fromLatin1(secret.toHex()), QString::fromLatin1(secret.toHex()).toUpper(),
        QString::fromLatin1(secret.toBase64()),
        QString::fromLatin1(secret.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) };
    if (secret.size() >= 16 && QString::fromLatin1(secret).isSimpleText()) {
        encoded.append(QString::fromLatin1(secret));
    }
    QStringList windows;
    for (const QString& text : encoded) {
        const QString trimmed = text.endsWith(u'=') ? text.left(text.indexOf(u'=')) : text;
        for (qsizetype at = 0; at + 24 <= trimmed.size(); at += 12) {
            windows.append(trimmed.mid(at, 24));
        }
        if (trimmed.size() < 24) {
            windows.append(trimmed);
        }
    }
    return windows;
}

// The DER bytes of every PEM block in `pem`, and the PEM text's Base64 lines.
QList<QByteArray> pemSecrets(const QByteArray& pem)
{
    QList<QByteArray> secrets;
    for (const QByteArray& block : pem.split('-')) {
        const QByteArray body = block.trimmed();
        if (body.size() > 40 && !body.contains(' ')) {
            secrets.append(QByteArray::fromBase64(QByteArray(body).replace("\r", "").replace("\n", "")));
        }
    }
    return secrets;
}

MessagePtr fileMessageNamed(const ConversationPtr& conversation, const QString& name)
{
    for (const MessagePtr& message : conversation->messages()) {
        if (message->isFile && message->fileData && message->fileData->fileName == name) {
            return message;
        }
    }
    return nullptr;
}

} // namespace

class TestMediaEndToEnd : public QObject {
    Q_OBJECT

    QTemporaryDir temp_;
    std::unique_ptr<PhoneSim> sim_;
    // Starts at the wall time: the pairing API refuses a request whose time is far from its own.
    ManualScheduler clock_ { QDateTime::currentMSecsSinceEpoch() };
    VirtualTimeLoop time_ { clock_ };
    MasterController* controller_ = nullptr;
    std::unique_ptr<QrManager> pairing_;

    bool until(const std::function<bool()>& done) { return time_.runUntil(done, timeoutMs); }

    // Runs the client until the phone has checked the uploaded file `name` (from event `from` on).
    bool phoneChecked(const QString& name, qsizetype from)
    {
        return until([this, &name, from] {
            const auto& events = sim_->events();
            return std::any_of(events.cbegin() + from, events.cend(), [&name](const QJsonObject& event) {
                return event.value(u"event"_qs) == u"file-checked"_qs && event.value(u"fileName"_qs) == name;
            });
        });
    }

private slots:
    void initTestCase()
    {
        awaitNetworkThreadsAtExit();
        QVERIFY(temp_.isValid());
        forwardedHandler() = qInstallMessageHandler(keepAndForward);
        qputenv("TMPDIR", temp_.path().toLocal8Bit());
        qputenv("XDG_CACHE_HOME", temp_.path().toLocal8Bit());
        sim_ = std::make_unique<PhoneSim>();
        auto owned = std::make_unique<MasterController>(clock_, makeMosquittoLinkFactory());
        controller_ = owned.get();
        MasterController::install(std::move(owned));
        ShellServices::install(
            std::make_unique<ShellServices>(clock_, ShellServices::QrRequester {}, ShellServices::UrlOpener {}));
        Conversation::clear();
        DownloadRegister::install(std::make_unique<DownloadRegister>());
        DownloadRegister::instance().setObjectServerUrl(QUrl(sim_->ready().value(u"objectUrl"_qs).toString()));
        ContentChecks::install(std::make_unique<ContentChecks>());
        FileSends::install(std::make_unique<FileSends>());
        pairing_ = std::make_unique<QrManager>(
            *controller_, clock_, QUrl(sim_->pairingUrl()), QSslCertificate::fromPath(sim_->caPath()));
        pairing_->getQR();
        QVERIFY(until([this] { return !sim_->eventsNamed(u"qr-issued"_qs).isEmpty(); }));
        sim_->command(cmd(u"accept"_qs));
        QVERIFY(until([] {
            return Conversation::findByUID(bruno) != nullptr
                && fileMessageNamed(Conversation::findByUID(bruno), u"sunset.png"_qs) != nullptr;
        }));
    }

    void cleanupTestCase()
    {
        pairing_.reset();
        if (controller_) {
            controller_->closeConnection();
        }
        FileSends::install(nullptr);
        ContentChecks::install(nullptr);
        DownloadRegister::install(nullptr);
        Conversation::clear();
        ShellServices::install(nullptr);
        MasterController::install(nullptr);
        sim_.reset();
        qInstallMessageHandler(forwardedHandler());
    }

    void aPhotoFromThePhoneDownloadsByItself()
    {
        const MessagePtr photo = fileMessageNamed(Conversation::findByUID(bruno), u"sunset.png"_qs);
        MediaTileController tile;
        tile.setFileData(photo->fileData);
        QVERIFY(tile.entry() && tile.entry()->isDownloading);
        QVERIFY(until([&tile] { return tile.ready(); }));
        QFile file(tile.entry()->filePath);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The phone's checksum is of its plain bytes: the file holds exactly those.
        QCOMPARE(sha256(file.readAll()), photo->fileData->fileChecksum.value());
        QVERIFY(!QImage(tile.entry()->filePath).isNull());
    }

    // The user switches chats right after "Send": the page and its dialog go at once, while the
    // file message still waits for its preview. It reaches the phone all the same.
    void aPickedDocumentReachesThePhoneAndComesBackAsATile()
    {
        const QByteArray plain = QByteArray("Minutes of the meeting\n").repeated(20'000);
        const QString path = QDir(temp_.path()).filePath(u"minutes.txt"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(plain) == plain.size());
        file.close();

        auto dialog = std::make_unique<UploadDialogController>();
        dialog->setProperty("conversationUid", bruno);
        dialog->setObjectServerUrl(QUrl(sim_->ready().value(u"objectUrl"_qs).toString()));
        dialog->pick(QUrl::fromLocalFile(path), 4);
        dialog->primary(QString());
        QVERIFY(until([&dialog] { return dialog->primaryText() == u"Send"_qs; }));
        const qsizetype from = sim_->events().size();
        QSignalSpy sent(&FileSends::instance(), &FileSends::sent);
        dialog->primary(u"for the record"_qs);
        dialog.reset(); // another chat opened: the page is gone
        QVERIFY(until([&sent] { return !sent.isEmpty(); }));

        QVERIFY(phoneChecked(u"minutes.txt"_qs, from));
        const QJsonObject checked = sim_->eventsNamed(u"file-checked"_qs).constLast();
        QVERIFY2(checked.value(u"ok"_qs).toBool(), qPrintable(checked.value(u"problem"_qs).toString()));
        QCOMPARE(checked.value(u"size"_qs).toInteger(), plain.size());

        // The echo settles the message; its tile downloads the same bytes again.
        const MessagePtr echoed = fileMessageNamed(Conversation::findByUID(bruno), u"minutes.txt"_qs);
        QVERIFY(echoed);
        QVERIFY(until([&echoed] { return !echoed->isPending; }));
        QCOMPARE(echoed->fileData->fileChecksum.value(), sha256(plain));
        MediaTileController tile;
        tile.setFileData(echoed->fileData);
        tile.activate();
        QVERIFY(until([&tile] { return tile.ready(); }));
        QFile back(tile.entry()->filePath);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), plain);
    }

    // Last: a text goes out and comes back, the user logs out, and no line written since the
    // start names the access token, the private key, the client certificate, the box secret or
    // any file's key or nonce, in any usual encoding.
    void theLogOfTheWholeSessionHoldsNoSecret()
    {
        const ConversationPtr chat = Conversation::findByUID(bruno);
        chat->sendTextMessage(u"One more thing"_qs);
        const MessagePtr text = chat->messageAt(0);
        QVERIFY(until([&text] { return !text->isPending; }));

        QList<QByteArray> secrets { controller_->accessInfo.accessToken.value_or(QString()).toUtf8(),
            controller_->communicationKey.value().privateKey };
        QVERIFY(!secrets.constFirst().isEmpty());
        secrets += pemSecrets(controller_->tlsInfo.value().privateKey);
        secrets += pemSecrets(controller_->tlsInfo.value().certificateChain);
        QVERIFY(secrets.size() >= 4);
        for (const ConversationPtr& conversation : Conversation::all()) {
            for (const MessagePtr& message : conversation->messages()) {
                if (message->fileData) {
                    secrets.append(message->fileData->fileEncryptionKey.value_or(QByteArray()));
                    secrets.append(message->fileData->fileNonce.value_or(QByteArray()));
                }
            }
        }
        MasterPageController().choiceAction(u"Logout"_qs);

        QStringList windows;
        for (const QByteArray& secret : std::as_const(secrets)) {
            if (!secret.isEmpty()) {
                windows += encodingsOf(secret);
            }
        }
        QVERIFY(sessionLog().size() > 20);
        for (const QString& line : std::as_const(sessionLog())) {
            QVERIFY2(!line.contains(u"PRIVATE KEY"_qs) && !line.contains(u"BEGIN CERTIFICATE"_qs), qPrintable(line));
            for (const QString& window : std::as_const(windows)) {
                QVERIFY2(!line.contains(window), qPrintable(u"a secret in the log: "_qs + line.left(200)));
            }
        }
    }
};

QTEST_MAIN(TestMediaEndToEnd)

#include "tst_media_e2e.moc"
