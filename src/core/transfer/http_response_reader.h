#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <utility>

namespace vexora {

// Reads one HTTP/1.1 response off a connection as its bytes arrive: first the head (status and
// the headers that frame the body), then the body with its framing taken off, whether the length
// is declared, the body is chunked, or it runs until the server closes. Malformed input ends the
// response with an error text instead of being guessed at.
class HttpResponseReader {
public:
    // The bytes a GET for `url`'s path sends: HTTP/1.1 with the Host header the protocol requires,
    // asking the server to close the connection after this response.
    [[nodiscard]] static QByteArray getRequest(const QString& pathAndQuery, const QString& hostAndPort);

    // `bodiless`: the answer to a HEAD, whose head may declare a length that never follows.
    explicit HttpResponseReader(bool bodiless = false)
        : bodiless_(bodiless)
    {
    }

    // Consumes head lines while whole ones are available; true once the final head (not a 1xx) is
    // complete. Check error() when it returns false.
    bool readHead(QIODevice& connection);
    // Moves up to `maxSize` body bytes into `into`; returns how many (0 when none are available
    // yet), or -1 on malformed framing.
    qint64 readBody(QIODevice& connection, char* into, qint64 maxSize);
    // The server closed the connection: ends a body that runs until then; any other body that is
    // not complete yet stays incomplete.
    void connectionClosed();

    [[nodiscard]] bool headComplete() const { return headComplete_; }
    [[nodiscard]] int status() const { return status_; }
    // The declared body length, or -1 when the body is chunked or runs until the server closes.
    [[nodiscard]] qint64 contentLength() const { return framing_ == Framing::Length ? contentLength_ : -1; }
    [[nodiscard]] bool bodyComplete() const { return bodyComplete_; }
    [[nodiscard]] const QString& error() const { return error_; }
    // The value of the first header of that name (any case), as sent; empty when there is none.
    [[nodiscard]] QByteArray header(const QByteArray& name) const;
    // The server announced it closes the connection after this response.
    [[nodiscard]] bool closesConnection() const { return closes_ || framing_ == Framing::UntilClose; }

private:
    enum class Framing { Length, Chunked, UntilClose };
    enum class ChunkStep { Size, Data, DataEnd, Trailer };

    bool takeHeadLine(const QByteArray& line);
    qint64 readChunked(QIODevice& connection, char* into, qint64 maxSize);
    qint64 fail(const QString& reason);

    bool bodiless_;
    QList<std::pair<QByteArray, QByteArray>> headers_; // lower-case names
    bool closes_ = false;
    bool headComplete_ = false;
    bool statusSeen_ = false;
    int status_ = 0;
    qint64 headBytes_ = 0;
    Framing framing_ = Framing::UntilClose;
    qint64 contentLength_ = -1;
    qint64 bodyRead_ = 0;
    ChunkStep chunkStep_ = ChunkStep::Size;
    qint64 chunkLeft_ = 0;
    bool bodyComplete_ = false;
    QString error_;
};

} // namespace vexora
