#pragma once

#include "transfer/http_response_reader.h"
#include "util/clock.h"

#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QUrl>

#include <functional>
#include <memory>
#include <utility>

namespace vexora {

// One HTTP/1.1 connection over mutual TLS to one server, kept open from request to request, one
// request at a time on the calling thread's event loop. A request body is read from a region of a
// file and written as the socket drains, so that neither the file nor a chunk of it sits in memory.
// A request during which the server neither takes nor sends a byte for the idle time-out fails.
class HttpsConnection {
public:
    static constexpr Millis defaultIdleTimeout { 30'000 };

    using Headers = QList<std::pair<QByteArray, QByteArray>>;
    using Answered = std::function<void(const HttpResponseReader& response)>;
    using Failed = std::function<void(const QString& reason)>;

    HttpsConnection(QSslConfiguration tls, Answered answered, Failed failed, Scheduler& scheduler,
        Millis idleTimeout = defaultIdleTimeout);
    ~HttpsConnection();
    HttpsConnection(const HttpsConnection&) = delete;
    HttpsConnection& operator=(const HttpsConnection&) = delete;

    // Sends `method` for `url` with the Host header, then `headers` in their order, then a
    // Content-Length for a body (`bodyLength` >= 0; -1 sends none), the body being `bodyLength`
    // bytes of the file at `bodyPath` from `bodyOffset`. Reports answered() or failed() once.
    void send(const QByteArray& method, const QUrl& url, const Headers& headers, qint64 bodyLength = -1,
        const QString& bodyPath = {}, qint64 bodyOffset = 0);
    // The head send() writes: the request line, Host, `headers` in order, then Content-Length.
    [[nodiscard]] static QByteArray requestHead(
        const QByteArray& method, const QUrl& url, const Headers& headers, qint64 bodyLength);
    // Drops the connection and the request in flight, without a report.
    void abort();
    [[nodiscard]] bool isBusy() const { return busy_; }

private:
    void connectSocket();
    void writeHead();
    void writeBody();
    void readResponse();
    void finish(const QString& failure);
    // The server took or sent bytes: its silence counts from now.
    void noteActivity();
    void watchIdle(Millis delay);
    void checkIdle();

    QSslConfiguration tls_;
    Answered answered_;
    Failed failed_;
    std::unique_ptr<QSslSocket> socket_;
    QString host_;
    quint16 port_ = 0;
    QByteArray head_;
    QFile body_;
    qint64 bodyLeft_ = 0;
    std::unique_ptr<HttpResponseReader> response_;
    bool busy_ = false;
    Scheduler& scheduler_;
    Millis idleTimeout_;
    qint64 lastActivityMs_ = 0;
    ScopedTimer idle_;
};

} // namespace vexora
