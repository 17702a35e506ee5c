/*
 * Runs the desktop side of pairing over HTTPS. QrManager::getQR creates a PairingAttempt as a
 * child of the manager. The attempt makes its keys, posts to /get_qr under back-off and hands the
 * code to the controller, then generates an RSA pair in the background and polls /query_aux until
 * the answer says ready, and finally activates the controller with the connection details and the
 * key shared with the phone. Only network failures and not-yet-ready answers are retried; any
 * other failure ends the attempt through end(), and the attempt deletes itself either way.
 */
#include "pairing/qr_manager.h"

#include "pairing/credential_json.h"
#include "pairing/rsa_pem.h"
#include "pairing/signature_certificate.h"
#include "session/master_controller.h"
#include "session/packet.h"
#include "util/log.h"
#include "util/retry.h"
#include "util/sodium_init.h"
#include "vexora/build_settings.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QSslError>
#include <QStringDecoder>

#include <sodium.h>

namespace vexora {

namespace {

using namespace std::chrono_literals;

// Each single POST is aborted after this long on the scheduler's clock; a time-out counts as a
// network failure and is retried.
constexpr Millis tryTimeout = 15s;
constexpr BackoffPolicy qrBackoff { 200ms, 0.25, 15s, 300 };
constexpr BackoffPolicy pollBackoff { 200ms, 0.25, 5s, 190 };

// The network did not answer (socket failure or time-out): worth another try.
class NetworkFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure that ends the attempt with the given log text.
class AttemptFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A failure that no further try or wait can cure: the screen offers a new attempt.
class PairingRefused : public AttemptFailure {
public:
    using AttemptFailure::AttemptFailure;
};

struct HttpAnswer {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

void log(const QString& line)
{
    qCInfo(lcPairing).noquote() << line;
}

QString hex(const unsigned char* bytes, std::size_t size)
{
    // Gives lower-case hex, two characters per byte, so a 32-byte key becomes 64 characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size)).toHex());
}

// The body as text by its declared charset, then as a JSON object.
QJsonObject decodeJsonObject(const HttpAnswer& answer)
{
    QByteArray utf8 = answer.body;
    // The lower-cased copy only finds the offset; ASCII lower-casing keeps the length, so the name
    // is cut from the original: "application/json; charset=ISO-8859-1" gives ISO-8859-1, and the 8
    // skips "charset=".
    const qsizetype at = answer.contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        const QByteArray charset = answer.contentType.mid(at + 8).split(';').first().trimmed();
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) {
            utf8 = QString(decoder.decode(answer.body)).toUtf8();
        }
    }
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    // A body that is not a JSON object raises AttemptFailure, which no retry rule here accepts, so
    // the attempt ends.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        throw AttemptFailure("Pairing answer is not a JSON object");
    }
    return document.object();
}

} // namespace

// One pairing attempt; it deletes itself when it ends.
class PairingAttempt final : public QObject {
public:
    explicit PairingAttempt(QrManager& manager)
        : QObject(&manager)
        , manager_(manager)
    {
        // Sodium must be ready before any random bytes or keys are made.
        ensureSodium();
        unsigned char seed[crypto_sign_SEEDBYTES];
        unsigned char signPublic[crypto_sign_PUBLICKEYBYTES];
        unsigned char signSecret[crypto_sign_SECRETKEYBYTES];
        randombytes_buf(seed, sizeof seed);
        // Only the public signing key is kept, as the verify key sent with the QR request; the
        // seed and the secret are wiped at once.
        crypto_sign_seed_keypair(signPublic, signSecret, seed);
        sodium_memzero(seed, sizeof seed);
        sodium_memzero(signSecret, sizeof signSecret);
        verifyKeyHex_ = hex(signPublic, sizeof signPublic);

        // The box secret lasts as long as the attempt: it becomes the desktop half of the
        // CommunicationKey in onReady, and its public point goes into the QR request.
        boxSecret_.resize(crypto_box_SECRETKEYBYTES);
        randombytes_buf(boxSecret_.data(), static_cast<size_t>(boxSecret_.size()));
        unsigned char boxPublic[crypto_box_PUBLICKEYBYTES];
        crypto_scalarmult_base(boxPublic, reinterpret_cast<const unsigned char*>(boxSecret_.constData()));
        boxPublicHex_ = hex(boxPublic, sizeof boxPublic);
    }

    ~PairingAttempt() override { sodium_memzero(boxSecret_.data(), static_cast<size_t>(boxSecret_.size())); }

    void requestQR()
    {
        const QUrl url = endpoint(u"/get_qr"_qs);
        log(u"Making https request for QR"_qs);
        log(url.toString());
        // The JSON is joined by hand; the keys are hex and the time is a decimal count of
        // milliseconds, sent as a JSON string.
        const QByteArray body = QByteArrayLiteral("{\"public_key\":\"") + boxPublicHex_.toLatin1()
            + QByteArrayLiteral("\",\"verify_key\":\"") + verifyKeyHex_.toLatin1()
            + QByteArrayLiteral("\",\"app_version\":\"") + QByteArray(build::buildNumber)
            + QByteArrayLiteral("\",\"time\":\"") + QByteArray::number(manager_.scheduler_.nowMs())
            + QByteArrayLiteral("\"}");
        // Only NetworkFailure is retried; an HTTP error or a bad body thrown from onQrAnswer ends
        // the attempt.
        runUnderBackoff(qrBackoff, request(url), body, RetryWithBackoff::retryOn<NetworkFailure>(),
            [this](const HttpAnswer& answer) { onQrAnswer(answer); });
    }

private:
    using OnAnswer = std::function<void(const HttpAnswer&)>;

    QUrl endpoint(const QString& path) const
    {
        QUrl url = manager_.baseUrl_;
        // The path is appended to the base path, so a base path of /api gives /api/get_qr.
        url.setPath(url.path() + path);
        return url;
    }

    QNetworkRequest request(const QUrl& url) const
    {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json; charset=UTF-8"));
        // The whole list is set: adding to the default configuration would switch off Qt's
        // loading of the system roots on demand and leave only the extra certificates.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(manager_.trustAnchors());
        request.setSslConfiguration(tls);
        request.setTransferTimeout(0); // our own 15-second limit runs on the session's clock
        return request;
    }

    // Runs POST tries under the back-off; a try's answer may itself fail it (checkAnswer).
    void runUnderBackoff(const BackoffPolicy& policy, const QNetworkRequest& request, const QByteArray& body,
        RetryWithBackoff::ShouldRetry shouldRetry, OnAnswer onAnswer,
        std::function<void(const HttpAnswer&)> checkAnswer = {})
    {
        // Each try overwrites this shared answer, and the final callback reads the one left by the
        // last try.
        auto answer = std::make_shared<HttpAnswer>();
        auto attempt = [this, request, body, answer, checkAnswer](const RetryWithBackoff::Finish& finish) {
            postOnce(request, body, [answer, checkAnswer, finish](const HttpAnswer& got, std::exception_ptr error) {
                // checkAnswer runs only for a try that got an HTTP answer, and whatever it throws
                // becomes that try's failure, judged by shouldRetry like a network failure.
                if (!error && checkAnswer) {
                    try {
                        checkAnswer(got);
                    } catch (...) {
                        error = std::current_exception();
                    }
                }
                *answer = got;
                finish(error);
            });
        };
        // run_ holds the back-off that is running; the poll's run replaces the one for the QR
        // request.
        run_ = RetryWithBackoff::start(
            manager_.scheduler_, policy, std::move(attempt), std::move(shouldRetry),
            [this, answer, onAnswer = std::move(onAnswer)](const std::exception_ptr& failure) {
                if (failure) {
                    end(failure);
                    return;
                }
                try {
                    onAnswer(*answer);
                } catch (...) {
                    end(std::current_exception());
                }
            },
            manager_.controller_.randomUnit());
    }

    using OnTry = std::function<void(const HttpAnswer&, std::exception_ptr)>;

    void postOnce(const QNetworkRequest& request, const QByteArray& body, OnTry onTry)
    {
        QNetworkReply* reply = manager_.network_->post(request, body);
        // As children of the attempt, replies still open when it is deleted are deleted with it.
        reply->setParent(this);
        auto timedOut = std::make_shared<bool>(false);
        auto tlsProblem = std::make_shared<QString>();
        auto timer = std::make_shared<ScopedTimer>();
        // The flag is set before the abort, so the finished handler reports a time-out rather than
        // the abort's error.
        timer->startSingleShot(manager_.scheduler_, tryTimeout, [reply, timedOut] {
            *timedOut = true;
            reply->abort();
        });
        connect(reply, &QNetworkReply::sslErrors, this, [tlsProblem](const QList<QSslError>& errors) {
            // Only the text of the first TLS error is kept for the failure message.
            if (!errors.isEmpty() && tlsProblem->isEmpty()) {
                *tlsProblem = errors.constFirst().errorString();
            }
        });
        // The timer is captured here so that it lives until the reply finishes.
        connect(reply, &QNetworkReply::finished, this, [reply, timer, timedOut, tlsProblem, onTry = std::move(onTry)] {
            timer->stop();
            reply->deleteLater();
            HttpAnswer answer;
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            // No status means no HTTP answer arrived; any status, even 404 or 500, is passed on as
            // an answer for the caller to judge.
            if (*timedOut || !status.isValid()) {
                onTry(answer, failureOf(*reply, *timedOut, *tlsProblem));
                return;
            }
            answer.status = status.toInt();
            answer.body = reply->readAll();
            answer.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
            onTry(answer, nullptr);
        });
    }

    // A refused certificate or handshake ends the attempt; only the network's silence is
    // worth another try. The text names the failure's class, never the certificate.
    static std::exception_ptr failureOf(const QNetworkReply& reply, bool timedOut, const QString& tlsProblem)
    {
        // The time-out is checked first, because the abort also sets an error on the reply.
        if (timedOut) {
            return std::make_exception_ptr(NetworkFailure("Pairing request timed out"));
        }
        if (reply.error() == QNetworkReply::SslHandshakeFailedError || !tlsProblem.isEmpty()) {
            const QString what = tlsProblem.isEmpty() ? reply.errorString() : tlsProblem;
            return std::make_exception_ptr(PairingRefused("TLS failure of the pairing API: " + what.toStdString()));
        }
        return std::make_exception_ptr(NetworkFailure(reply.errorString().toStdString()));
    }

    void onQrAnswer(const HttpAnswer& answer)
    {
        // A status outside 200..299 throws from onAnswer, so it is not retried.
        if (answer.status < 200 || answer.status > 299) {
            throw AttemptFailure("Failed to get QR\n" + answer.body.toStdString());
        }
        log(u"Got a QR Response"_qs);
        const QJsonObject json = decodeJsonObject(answer);
        // success must be the JSON value true; a string "true" or the number 1 fails.
        if (json.value(u"success"_qs) != QJsonValue(true)) {
            throw AttemptFailure("QR request was not successful");
        }
        ApiAccessInfo access = apiAccessInfoFromJson(json);
        (void)SignatureCertificate::fromBase64(access.qr.value_or(QString()).toLatin1());
        // The verify key handed to the controller is this attempt's own, whatever the answer held.
        access.verifyKey = verifyKeyHex_;
        accessToken_ = access.accessToken.value_or(QString());
        // This is set before the controller is told, so failures from here on no longer emit
        // qrRequestFailed.
        codeArrived_ = true;
        // A required update replaces showing the code, but polling starts in both cases.
        if (access.updateRequired) {
            manager_.controller_.onForceUpdate();
        } else {
            manager_.controller_.onReceivingQR(access);
        }
        queryAUX();
    }

    void queryAUX()
    {
        // The RSA pair is made in the background; success starts the poll, and an error ends the
        // attempt with its message.
        RsaKeyHelper::generateKeyPairInBackground(
            this, [this](RsaKeyPair pair) { poll(pair); },
            [this](const QString& message) { end(std::make_exception_ptr(AttemptFailure(message.toStdString()))); });
    }

    void poll(const RsaKeyPair& pair)
    {
        // The private PEM is kept so that it can go into the connection details in onReady.
        rsaPrivatePem_ = RsaKeyHelper::encodePrivateKeyToPem(pair.privateKey);
        const QString publicPem = RsaKeyHelper::encodePublicKeyToPem(pair.publicKey);
        QNetworkRequest poll = request(endpoint(u"/query_aux"_qs));
        poll.setRawHeader(QByteArrayLiteral("Authorization"), QByteArrayLiteral("Token ") + accessToken_.toUtf8());
        QJsonObject body;
        // The public PEM is base64-encoded a second time and sent as Latin-1 text.
        body.insert(u"rsa_public_key"_qs, QString::fromLatin1(publicPem.toUtf8().toBase64()));
        auto shouldRetry = [](const std::exception_ptr& failure) {
            // Network failures and not-ready answers are retried; a non-2xx status or a body that
            // is not a JSON object ends the attempt.
            return RetryWithBackoff::retryOn<NetworkFailure>()(failure)
                || RetryWithBackoff::retryOn<AuxDeviceNotYetReadyException>()(failure);
        };
        runUnderBackoff(
            pollBackoff, poll, QJsonDocument(body).toJson(QJsonDocument::Compact), shouldRetry,
            [this](const HttpAnswer& answer) { onReady(decodeJsonObject(answer)); },
            [](const HttpAnswer& answer) { checkPollAnswer(answer); });
    }

    static void checkPollAnswer(const HttpAnswer& answer)
    {
        if (answer.status < 200 || answer.status > 299) {
            log(u"Invalid response from API server"_qs);
            log(QString::number(answer.status));
            log(QString::fromUtf8(answer.body));
            throw AttemptFailure("Invalid Response from server");
        }
        // ready must be the JSON value true; anything else, including an absent member, is retried
        // as not yet ready.
        if (decodeJsonObject(answer).value(u"ready"_qs) != QJsonValue(true)) {
            log(u"Aux Client not yet ready"_qs);
            throw AuxDeviceNotYetReadyException();
        }
    }

    void onReady(const QJsonObject& json)
    {
        // A CredentialJsonError thrown here ends the attempt through the catch in runUnderBackoff.
        MQTTConnectionInfo info = mqttConnectionInfoFromJson(json);
        info.privateKey = rsaPrivatePem_;
        std::optional<CommunicationKey> key;
        if (info.phoneKey) {
            key = CommunicationKey { boxSecret_, *info.phoneKey };
            try {
                // The box refuses a key of the wrong length or of low order; learn it before
                // the session starts connecting with it.
                const PacketBox probe(*key);
            } catch (const PacketError& error) {
                throw PairingRefused(std::string("The phone's key is refused: ") + error.what());
            }
        }
        manager_.controller_.activate(info, key);
        // Deletion waits for the event loop, so the callback that called this still returns into a
        // live object.
        deleteLater();
    }

    void end(const std::exception_ptr& failure)
    {
        // Rethrowing sorts the failure by class; PairingRefused is caught before its base
        // AttemptFailure and before the general exceptions.
        bool refused = false;
        try {
            std::rethrow_exception(failure);
        } catch (const PairingRefused& error) {
            refused = true;
            log(u"Pairing attempt ended: "_qs + QString::fromUtf8(error.what()));
        } catch (const std::exception& error) {
            log(u"Pairing attempt ended: "_qs + QString::fromUtf8(error.what()));
        } catch (...) {
            log(u"Pairing attempt ended"_qs);
        }
        // Both signals can fire: a refusal that comes before the code arrived emits
        // qrRequestFailed and pairingFailed.
        if (!codeArrived_) {
            emit manager_.qrRequestFailed();
        }
        if (refused) {
            emit manager_.pairingFailed();
        }
        deleteLater();
    }

    QrManager& manager_;
    QString verifyKeyHex_;
    QString boxPublicHex_;
    QByteArray boxSecret_;
    QString accessToken_;
    QString rsaPrivatePem_;
    bool codeArrived_ = false;
    std::shared_ptr<RetryWithBackoff> run_;
};

QrManager::QrManager(MasterController& controller, Scheduler& scheduler, QUrl baseUrl,
    QList<QSslCertificate> extraTrusted, SystemRoots systemRoots, QObject* parent)
    : QObject(parent)
    , controller_(controller)
    , scheduler_(scheduler)
    , baseUrl_(std::move(baseUrl))
    , extraTrusted_(std::move(extraTrusted))
    , systemRoots_(std::move(systemRoots))
    , network_(new QNetworkAccessManager(this))
{
}

const QList<QSslCertificate>& QrManager::trustAnchors()
{
    // The list is built on first use and kept for the manager's life, so every request shares it:
    // the system roots when a source was given, followed by the extra certificates.
    if (!trustAnchors_) {
        trustAnchors_ = (systemRoots_ ? systemRoots_() : QList<QSslCertificate>()) + extraTrusted_;
    }
    return *trustAnchors_;
}

QrManager::~QrManager() = default;

void QrManager::getQR()
{
    controller_.onRequestingQR();
    (new PairingAttempt(*this))->requestQR();
}

QList<QSslCertificate> QrManager::builtInTrustedCertificates()
{
    // PEM text that holds no certificates yields an empty list.
    return QSslCertificate::fromData(QByteArray(build::pairingExtraCaPem), QSsl::Pem);
}

} // namespace vexora
