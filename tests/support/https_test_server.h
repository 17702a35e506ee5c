#pragma once

#include "support/test_pki.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSslServer>
#include <QUrl>

#include <functional>

class QSslSocket;

namespace vexora::test {

// One HTTP/1.1 request as the server read it; header names are lower case.
struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// What the server does with a request.
struct HttpReply {
    enum Kind {
        Answer, // a response with `status`, `body` and `contentType`
        Drop, // the connection is closed without a response
        Hang, // nothing is ever sent back
    };
    Kind kind = Answer;
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";

    static HttpReply dropped() { return { Drop, 0, {}, {} }; }
    static HttpReply hanging() { return { Hang, 0, {}, {} }; }
};

// A scripted HTTPS server on a free loopback port, presenting `identity` (an EC key) and
// answering each request as `handler` says. Connections are kept alive between requests.
class HttpsTestServer final : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpReply(const HttpRequest&)>;

    explicit HttpsTestServer(const PemIdentity& identity, Handler handler = {});

    void setHandler(Handler handler) { handler_ = std::move(handler); }
    [[nodiscard]] QUrl url() const;
    [[nodiscard]] const QList<HttpRequest>& requests() const { return requests_; }
    [[nodiscard]] QList<HttpRequest> requestsTo(const QByteArray& path) const;
    // TCP connections accepted, whether or not their handshake succeeded.
    [[nodiscard]] int connections() const { return connections_; }

signals:
    // One more request was read (and is in requests()); a test waits on it instead of polling.
    void requestRead();

private:
    void serve(QSslSocket* socket);
    void readRequests(QSslSocket* socket);

    QSslServer server_;
    Handler handler_;
    QList<HttpRequest> requests_;
    int connections_ = 0;
};

} // namespace vexora::test
