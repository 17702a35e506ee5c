/*
 * Runs one HTTPS request at a time over a QSslSocket, which is kept for the next request to the
 * same host and port when the exchange ended cleanly. send builds the request head and opens the
 * body file, then either writes at once on a live encrypted socket or connects anew. From there
 * the socket's signals drive writeHead, then writeBody as written bytes drain, and readResponse
 * feeds an HttpResponseReader. An idle timer on the scheduler ends a request that stays silent for
 * the time-out. Every end goes through finish, which clears busy_, decides whether to keep the
 * socket and calls one of the answered or failed callbacks.
 */
#include "transfer/https_connection.h"

#include <algorithm>

namespace vexora {

namespace {

// Bytes handed to the socket at once, and how much may wait in it before we hand over more.
constexpr qint64 bodyPieceBytes = 64 * 1024;
// Writing pauses once 512 KiB waits unsent in the socket, about eight 64 KiB pieces, so a large
// upload is read from disk as the socket drains rather than all at once.
constexpr qint64 socketBacklogBytes = 512 * 1024;

QString pathAndQuery(const QUrl& url)
{
    const QString path = url.path(QUrl::FullyEncoded);
    const QString query = url.query(QUrl::FullyEncoded);
    return (path.isEmpty() ? u"/"_qs : path) + (query.isEmpty() ? QString() : u"?"_qs + query);
}

} // namespace

HttpsConnection::HttpsConnection(
    QSslConfiguration tls, Answered answered, Failed failed, Scheduler& scheduler, Millis idleTimeout)
    : tls_(std::move(tls))
    , answered_(std::move(answered))
    , failed_(std::move(failed))
    , scheduler_(scheduler)
    , idleTimeout_(idleTimeout)
{
}

HttpsConnection::~HttpsConnection()
{
    // Gone at once rather than later: nothing may be left for an event loop that may never run again.
    if (socket_) {
        // Signals are cut before the abort, so nothing the abort emits reaches the lambdas, which
        // capture this.
        socket_->disconnect();
        socket_->abort();
        socket_.reset();
    }
}

void HttpsConnection::send(const QByteArray& method, const QUrl& url, const Headers& headers, qint64 bodyLength,
    const QString& bodyPath, qint64 bodyOffset)
{
    // busy_ gates every socket handler, and the idle timer starts now, so it covers connecting as
    // well as the exchange.
    busy_ = true;
    noteActivity();
    watchIdle(idleTimeout_);
    // The answer to a HEAD is read as bodiless, whatever length it declares.
    response_ = std::make_unique<HttpResponseReader>(method == "HEAD");
    head_ = requestHead(method, url, headers, bodyLength);
    body_.close();
    // A negative bodyLength means no body and no Content-Length header.
    bodyLeft_ = std::max<qint64>(bodyLength, 0);
    if (bodyLeft_ > 0) {
        body_.setFileName(bodyPath);
        // The file must hold the whole range from bodyOffset; otherwise failed_ is called from
        // within send before any byte goes out.
        if (!body_.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || body_.size() < bodyOffset + bodyLeft_
            || !body_.seek(bodyOffset)) {
            finish(u"the file to upload cannot be read"_qs);
            return;
        }
    }
    const QString host = url.host();
    const auto port = static_cast<quint16>(url.port(443));
    // A socket is reused only when it is still encrypted and connected to the same host and port;
    // the head is then written at once, as no encrypted signal will come.
    if (socket_ && socket_->isEncrypted() && socket_->state() == QAbstractSocket::ConnectedState && host == host_
        && port == port_) {
        writeHead();
        return;
    }
    host_ = host;
    port_ = port;
    connectSocket();
}

QByteArray HttpsConnection::requestHead(
    const QByteArray& method, const QUrl& url, const Headers& headers, qint64 bodyLength)
{
    // Host comes from the URL's authority without user info, so a non-default port such as
    // "h:8443" is kept.
    QByteArray head = method + ' ' + pathAndQuery(url).toUtf8() + QByteArrayLiteral(" HTTP/1.1\r\nHost: ")
        + url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toUtf8() + QByteArrayLiteral("\r\n");
    for (const auto& [name, value] : headers) {
        head += name + QByteArrayLiteral(": ") + value + QByteArrayLiteral("\r\n");
    }
    if (bodyLength >= 0) {
        head += QByteArrayLiteral("Content-Length: ") + QByteArray::number(bodyLength) + QByteArrayLiteral("\r\n");
    }
    return head + QByteArrayLiteral("\r\n");
}

void HttpsConnection::connectSocket()
{
    if (socket_) {
        socket_->disconnect();
        socket_->abort();
    }
    socket_ = std::make_unique<QSslSocket>();
    QSslSocket* socket = socket_.get();
    socket->setSslConfiguration(tls_);
    // Each lambda has the socket as its context, so deleting the socket ends its connections with
    // it.
    QObject::connect(socket, &QSslSocket::encrypted, socket, [this] {
        noteActivity();
        writeHead();
    });
    // Bytes leave only as the server takes them: a server that stops reading a body is silent too.
    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket, [this] {
        noteActivity();
        writeBody();
    });
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this] {
        noteActivity();
        readResponse();
    });
    QObject::connect(socket, &QSslSocket::disconnected, socket, [this] {
        // A close can end an UntilClose body, so the reader is told first and given what remains;
        // only if that doesn't finish the request is it a failure.
        if (busy_) {
            response_->connectionClosed();
            readResponse();
            if (busy_) {
                finish(u"the connection closed before the answer"_qs);
            }
        }
    });
    QObject::connect(socket, &QSslSocket::errorOccurred, socket, [this, socket](QAbstractSocket::SocketError error) {
        // A remote close is left to the disconnected handler, which can still complete an
        // UntilClose body.
        if (busy_ && error != QAbstractSocket::RemoteHostClosedError) { // a close is handled on its own
            finish(socket->errorString());
        }
    });
    socket->connectToHostEncrypted(host_, port_);
}

void HttpsConnection::writeHead()
{
    // An empty head means it has already been written, so a second call does not resend it.
    if (!busy_ || head_.isEmpty()) {
        return;
    }
    socket_->write(head_);
    head_.clear();
    writeBody();
}

void HttpsConnection::writeBody()
{
    // The body follows the head only; while the head waits for encryption, drained-byte signals do
    // nothing.
    if (!busy_ || !head_.isEmpty()) {
        return;
    }
    QByteArray piece;
    // Both the plain and the encrypted backlog count, so a slow server limits how much of the file
    // is read ahead.
    while (bodyLeft_ > 0 && socket_->bytesToWrite() + socket_->encryptedBytesToWrite() < socketBacklogBytes) {
        piece.resize(std::min(bodyLeft_, bodyPieceBytes));
        const qint64 length = body_.read(piece.data(), piece.size());
        // A zero read also fails, since send checked that the file holds bodyLeft_ bytes from the
        // offset.
        if (length <= 0) {
            finish(u"the file to upload cannot be read"_qs);
            return;
        }
        socket_->write(piece.constData(), length);
        bodyLeft_ -= length;
    }
}

void HttpsConnection::readResponse()
{
    if (!busy_) {
        // Bytes that arrive between requests are dropped rather than read as the next answer.
        socket_->readAll(); // nothing was asked: nothing to take
        return;
    }
    if (!response_->headComplete() && !response_->readHead(*socket_)) {
        if (!response_->error().isEmpty()) {
            finish(response_->error());
        }
        return;
    }
    char discard[4096];
    // The body is read and thrown away; only the status and headers reach the answered callback.
    while (response_->readBody(*socket_, discard, sizeof discard) > 0) { }
    if (!response_->error().isEmpty()) {
        finish(response_->error());
    } else if (response_->bodyComplete()) {
        finish({});
    }
}

void HttpsConnection::noteActivity()
{
    lastActivityMs_ = scheduler_.nowMs();
}

// One timer per request, not one per piece: when it fires it looks at the last activity and
// waits again for the rest of the time-out if the server has spoken since.
void HttpsConnection::watchIdle(Millis delay)
{
    idle_.startSingleShot(scheduler_, delay, [this] { checkIdle(); });
}

void HttpsConnection::checkIdle()
{
    if (!busy_) {
        return;
    }
    const qint64 silentMs = scheduler_.nowMs() - lastActivityMs_;
    // With a 30 s time-out and 12 s of silence, the timer is set again for the remaining 18 s.
    if (silentMs < idleTimeout_.count()) {
        watchIdle(Millis(idleTimeout_.count() - silentMs));
        return;
    }
    finish(u"nothing received for "_qs + QString::number(idleTimeout_.count() / 1000) + u" s"_qs);
}

void HttpsConnection::finish(const QString& failure)
{
    busy_ = false;
    idle_.stop();
    body_.close();
    // A connection is kept only when this exchange ended cleanly on both sides.
    const bool reusable = failure.isEmpty() && bodyLeft_ == 0 && head_.isEmpty() && !response_->closesConnection();
    if (!reusable && socket_) {
        socket_->disconnect();
        socket_->abort();
        // release hands the socket to deleteLater, because finish may be running inside one of
        // that socket's own signal handlers.
        socket_.release()->deleteLater();
    }
    // busy_ is already false here, so a callback may call send for the next request.
    if (failure.isEmpty()) {
        answered_(*response_);
    } else {
        failed_(failure);
    }
}

void HttpsConnection::abort()
{
    // Unlike finish, abort calls neither callback.
    busy_ = false;
    idle_.stop();
    body_.close();
    if (socket_) {
        socket_->disconnect();
        socket_->abort();
        socket_.release()->deleteLater();
    }
}

} // namespace vexora
