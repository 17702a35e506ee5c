/*
 * Serves scripted HTTPS on loopback for tests. QSslServer hands over each connection after its TLS
 * handshake, and the socket is kept as a child of the server. Incoming bytes build up across
 * readyRead signals in a "buffer" property on the socket until whole HTTP/1.1 requests can be
 * split off. Each request is recorded, announced by requestRead, and then answered, dropped or
 * left hanging as the handler decides.
 */
#include "support/https_test_server.h"

#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

#include <stdexcept>

namespace vexora::test {

namespace {

QByteArray reasonPhrase(int status)
{
    // Only 2xx statuses get "OK"; every other status gets "Failed".
    return status >= 200 && status < 300 ? QByteArrayLiteral("OK") : QByteArrayLiteral("Failed");
}

// Splits one complete request off the front of `buffer`; false while it is incomplete.
bool takeRequest(QByteArray& buffer, HttpRequest& request)
{
    // The head ends at the first blank line; until it arrives nothing is parsed or consumed.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return false;
    }
    // Splitting on '\n' and trimming removes the '\r' of each line; a repeated header name keeps
    // only its last value.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0) {
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
        }
    }
    // With no Content-Length the body is empty. For "GET /a HTTP/1.1\r\nContent-Length:
    // 3\r\n\r\nabc", headEnd is 34, so 41 bytes are needed and the body is "abc".
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < headEnd + 4 + length) {
        // Nothing is removed, so the next read parses the head again with more bytes.
        return false;
    }
    request.body = buffer.mid(headEnd + 4, length);
    buffer.remove(0, headEnd + 4 + length);
    return true;
}

} // namespace

HttpsTestServer::HttpsTestServer(const PemIdentity& identity, Handler handler)
    : handler_(std::move(handler))
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(QSslCertificate(identity.certificate));
    config.setPrivateKey(QSslKey(identity.privateKey, QSsl::Ec));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server_.setSslConfiguration(config);
    // Drains every waiting connection, since one signal may cover several.
    connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
        while (auto* socket = qobject_cast<QSslSocket*>(server_.nextPendingConnection())) {
            serve(socket);
        }
    });
    // Handshakes that fail never reach the pending connections; count them here.
    connect(&server_, &QSslServer::startedEncryptionHandshake, this, [this] { ++connections_; });
    // No port is given, so the system picks a free one and url() reads it back.
    if (!server_.listen(QHostAddress::LocalHost)) {
        throw std::runtime_error("the test HTTPS server cannot listen");
    }
}

QUrl HttpsTestServer::url() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server_.serverPort()));
}

QList<HttpRequest> HttpsTestServer::requestsTo(const QByteArray& path) const
{
    QList<HttpRequest> matching;
    for (const HttpRequest& request : requests_) {
        if (request.path == path) {
            matching.append(request);
        }
    }
    return matching;
}

void HttpsTestServer::serve(QSslSocket* socket)
{
    // Parenting to the server frees sockets still open when the server goes; closed ones go
    // through deleteLater.
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, socket, [this, socket] { readRequests(socket); });
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    // Reads at once because request bytes may already have arrived with the handshake.
    readRequests(socket);
}

void HttpsTestServer::readRequests(QSslSocket* socket)
{
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    HttpRequest request;
    while (takeRequest(buffer, request)) {
        requests_.append(request);
        emit requestRead();
        // With no handler every request gets a 200 with an empty JSON-typed body.
        const HttpReply reply = handler_ ? handler_(request) : HttpReply {};
        if (reply.kind == HttpReply::Drop) {
            // Requests still buffered behind this one are discarded along with the connection.
            socket->abort();
            return;
        }
        if (reply.kind == HttpReply::Hang) {
            // The rest of this batch is discarded and this request gets no reply; later bytes on
            // the socket are still read.
            socket->setProperty("buffer", QByteArray());
            return;
        }
        socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status)
            + "\r\nContent-Type: " + reply.contentType + "\r\nContent-Length: " + QByteArray::number(reply.body.size())
            + "\r\n\r\n" + reply.body);
        // Resets the request so one request's headers do not carry into the next.
        request = {};
    }
    // Keeps a partial request for the next readyRead.
    socket->setProperty("buffer", buffer);
}

} // namespace vexora::test
