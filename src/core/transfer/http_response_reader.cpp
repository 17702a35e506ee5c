/*
 * Parses one HTTP/1.1 response from a QIODevice as its bytes arrive. readHead is called as bytes
 * come in until it returns true; it takes the status and header lines and settles how the body is
 * framed. readBody then hands over body bytes by that framing, and chunked bodies go through a
 * step machine. All state lives in the reader, so a partial line or chunk resumes on the next
 * call. The first failure is kept in error_ and makes every later readBody return -1.
 */
#include "transfer/http_response_reader.h"

#include <algorithm>
#include <optional>

namespace vexora {

namespace {

// A single line may hold 8 KiB and the whole head 64 KiB, counting the line ending of each line.
constexpr qint64 maxLineBytes = 8 * 1024;
constexpr qint64 maxHeadBytes = 64 * 1024;

enum class LineState { Complete, Incomplete, TooLong };

// One whole line without its CR LF; a line that could never end within the limit is refused.
LineState takeLine(QIODevice& connection, QByteArray& line)
{
    if (!connection.canReadLine()) {
        // Without a whole line yet, more than 8 KiB waiting means the line can no longer end
        // within the limit.
        return connection.bytesAvailable() > maxLineBytes ? LineState::TooLong : LineState::Incomplete;
    }
    // The extra room is for the line ending; a longer line comes back cut short without its
    // newline and is refused as TooLong.
    line = connection.readLine(maxLineBytes + 2);
    if (!line.endsWith('\n')) {
        return LineState::TooLong;
    }
    // Bare LF endings are accepted as well as CR LF.
    line.chop(line.endsWith("\r\n") ? 2 : 1);
    return LineState::Complete;
}

} // namespace

QByteArray HttpResponseReader::getRequest(const QString& pathAndQuery, const QString& hostAndPort)
{
    return QByteArrayLiteral("GET ") + pathAndQuery.toUtf8() + QByteArrayLiteral(" HTTP/1.1\r\nHost: ")
        + hostAndPort.toUtf8() + QByteArrayLiteral("\r\nConnection: close\r\n\r\n");
}

bool HttpResponseReader::readHead(QIODevice& connection)
{
    QByteArray line;
    while (!headComplete_ && error_.isEmpty()) {
        const LineState state = takeLine(connection, line);
        if (state == LineState::Incomplete) {
            return false;
        }
        // The count assumes a two-byte ending for each line, even one that ended in a bare LF.
        headBytes_ += line.size() + 2;
        if (state == LineState::TooLong || headBytes_ > maxHeadBytes) {
            fail(u"the response head is too long"_qs);
            return false;
        }
        if (!takeHeadLine(line)) {
            return false;
        }
    }
    return headComplete_;
}

bool HttpResponseReader::takeHeadLine(const QByteArray& line)
{
    if (!statusSeen_) {
        const QList<QByteArray> parts = line.split(' ');
        bool ok = false;
        // The status is the second space-separated field after an HTTP/1.x version: "HTTP/1.1 200
        // OK" gives 200, and if the version check fails, ok stays false.
        const int status = parts.size() >= 2 && parts.at(0).startsWith("HTTP/1.") ? parts.at(1).toInt(&ok) : 0;
        if (!ok || status < 100 || status > 999) {
            fail(u"malformed status line"_qs);
            return false;
        }
        status_ = status;
        statusSeen_ = true;
        return true;
    }
    if (line.isEmpty()) {
        // For an interim answer such as 100, the blank line resets everything that head set, so
        // the next status line starts a fresh head whose headers alone decide the framing.
        if (status_ < 200) { // an interim answer: the real one follows
            statusSeen_ = false;
            framing_ = Framing::UntilClose;
            contentLength_ = -1;
            headers_.clear();
            closes_ = false;
            return true;
        }
        headComplete_ = true;
        // The answer to a HEAD, a 204 and a 304 carry no body whatever length they declare, so
        // they are forced to length 0 and the body is complete at once.
        if (bodiless_ || status_ == 204 || status_ == 304) {
            framing_ = Framing::Length;
            contentLength_ = 0;
        }
        // A head with neither a length nor chunked keeps UntilClose and stays incomplete until
        // connectionClosed.
        bodyComplete_ = framing_ == Framing::Length && contentLength_ == 0;
        return true;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0) {
        fail(u"malformed header line"_qs);
        return false;
    }
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray rawValue = line.mid(colon + 1).trimmed();
    const QByteArray value = rawValue.toLower();
    // Values are stored as sent; only the name and the copy used for matching are lower-cased.
    headers_.append({ name, rawValue });
    if (name == "connection") {
        closes_ = closes_ || value.contains("close");
    } else if (name == "transfer-encoding") {
        // Only encodings that end in chunked are accepted, and once chunked is set, any
        // Content-Length before or after it is ignored.
        if (!value.endsWith("chunked")) {
            fail(u"unsupported transfer encoding"_qs);
            return false;
        }
        framing_ = Framing::Chunked; // takes precedence over any declared length
    } else if (name == "content-length" && framing_ != Framing::Chunked) {
        bool ok = false;
        const qint64 length = value.toLongLong(&ok);
        // A repeated Content-Length overwrites the earlier one.
        if (!ok || length < 0) {
            fail(u"malformed content length"_qs);
            return false;
        }
        framing_ = Framing::Length;
        contentLength_ = length;
    }
    return true;
}

qint64 HttpResponseReader::readBody(QIODevice& connection, char* into, qint64 maxSize)
{
    if (!error_.isEmpty()) {
        return -1;
    }
    if (!headComplete_ || bodyComplete_ || maxSize <= 0) {
        return 0;
    }
    if (framing_ == Framing::Chunked) {
        return readChunked(connection, into, maxSize);
    }
    // For a declared length the read stops at the body's end, so bytes past it stay in the
    // connection; with 100 declared and 60 read, at most 40 are asked for.
    const qint64 wanted = framing_ == Framing::Length ? std::min(maxSize, contentLength_ - bodyRead_) : maxSize;
    const qint64 length = connection.read(into, wanted);
    if (length < 0) {
        return fail(u"the connection cannot be read"_qs);
    }
    bodyRead_ += length;
    // An UntilClose body never completes here; only connectionClosed ends it.
    bodyComplete_ = framing_ == Framing::Length && bodyRead_ == contentLength_;
    return length;
}

qint64 HttpResponseReader::readChunked(QIODevice& connection, char* into, qint64 maxSize)
{
    // Loops through the chunk steps until maxSize bytes are filled, the body ends, or the
    // connection runs dry; chunkStep_ and chunkLeft_ carry progress over to the next call.
    qint64 total = 0;
    QByteArray line;
    while (total < maxSize && !bodyComplete_) {
        if (chunkStep_ == ChunkStep::Data) {
            const qint64 length = connection.read(into + total, std::min(maxSize - total, chunkLeft_));
            if (length < 0) {
                return fail(u"the connection cannot be read"_qs);
            }
            if (length == 0) {
                break;
            }
            total += length;
            chunkLeft_ -= length;
            chunkStep_ = chunkLeft_ == 0 ? ChunkStep::DataEnd : ChunkStep::Data;
            continue;
        }
        const LineState state = takeLine(connection, line);
        if (state == LineState::Incomplete) {
            break;
        }
        if (state == LineState::TooLong) {
            return fail(u"malformed chunk"_qs);
        }
        if (chunkStep_ == ChunkStep::Size) {
            bool ok = false;
            const qsizetype extensions = line.indexOf(';');
            // Chunk extensions after ';' are dropped and the size is hex: "1a;x=y" gives 26 bytes
            // of data.
            const qint64 size = (extensions < 0 ? line : line.left(extensions)).trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0) {
                return fail(u"malformed chunk size"_qs);
            }
            chunkLeft_ = size;
            // A zero size starts the trailer, which runs until an empty line.
            chunkStep_ = size == 0 ? ChunkStep::Trailer : ChunkStep::Data;
        } else if (chunkStep_ == ChunkStep::DataEnd) {
            if (!line.isEmpty()) {
                return fail(u"malformed chunk end"_qs);
            }
            chunkStep_ = ChunkStep::Size;
        } else {
            // Each non-empty trailer line is skipped, and the first empty one completes the body.
            bodyComplete_ = line.isEmpty(); // trailer fields are of no use to us
        }
    }
    bodyRead_ += total;
    return total;
}

QByteArray HttpResponseReader::header(const QByteArray& name) const
{
    // Names are stored lower-cased, so only the asked name needs lowering; with duplicates, the
    // first match wins.
    const QByteArray wanted = name.toLower();
    for (const auto& [headerName, value] : headers_) {
        if (headerName == wanted) {
            return value;
        }
    }
    return {};
}

void HttpResponseReader::connectionClosed()
{
    if (headComplete_ && framing_ == Framing::UntilClose) {
        bodyComplete_ = true;
    }
}

// Keeps the first reason only; a later failure still returns -1 but does not replace it.
qint64 HttpResponseReader::fail(const QString& reason)
{
    if (error_.isEmpty()) {
        error_ = reason;
    }
    return -1;
}

} // namespace vexora
