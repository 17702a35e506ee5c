// The download's body path: the answer read off the connection in pieces of any size, framed,
// collected, unsealed and written to a sink that may fail, with closes and socket errors at any
// point. What it writes must always be the unsealed start of the body a one-shot reading of the
// same bytes gives, and nothing may be written once the body has ended.
//
// Input: two settings bytes, then operations. Settings byte 0: bits 0-1 the piece threshold (1,
// 64, 200, 4096 bytes), bits 2-3 the read chunk (1, 63, 64, 1000 bytes), bits 4-6 the write
// that fails and every write after it (0: none), bit 7 a sink that refuses to begin. Byte 1: the
// longest body accepted, bits 0-2 (the cap, 0, 1, 63, 64, 100, 1000, 5000 bytes). Each operation
// byte: top bits 00 and 01 bring the next (low six bits + 1) bytes, or 64 times that, from the
// input; 10 the server closes; 11 a socket error.
#include "fuzz_support.h"
#include "support/trickle_device.h"
#include "transfer/http_response_reader.h"
#include "transfer/vx_downloader.h"
#include "transfer/vx_downloader_body.h"

#include <algorithm>
#include <array>

using namespace vexora;

namespace {

const QByteArray key(32, 'k');
const QByteArray nonce(8, 'n');

class FailingSink final : public PlainSink {
public:
    FailingSink(int failingWrite, bool refuseBegin)
        : failingWrite_(failingWrite)
        , refuseBegin_(refuseBegin)
    {
    }

    bool begin(qint64, QString& error) override
    {
        fuzz::require(!begun, "begun twice");
        begun = true;
        error = u"no room"_qs;
        return !refuseBegin_;
    }

    bool write(const char* data, qint64 length, QString& error) override
    {
        fuzz::require(begun && !refuseBegin_, "written before it began");
        fuzz::require(!failed, "written after a failed write");
        fuzz::require(length > 0, "empty write");
        if (++writes_ == failingWrite_) {
            failed = true;
            error = u"disk full"_qs;
            return false;
        }
        written.append(data, length);
        return true;
    }

    bool begun = false;
    bool failed = false;
    QByteArray written;

private:
    int failingWrite_;
    bool refuseBegin_;
    int writes_ = 0;
};

// The body the reader finds in all of `bytes` at once, unsealed. Read a byte at a time: a read
// that meets broken framing returns only the failure, so larger reads would lose the bytes before it.
QByteArray referencePlain(const QByteArray& bytes, bool closed)
{
    test::TrickleDevice connection;
    connection.arrive(bytes);
    HttpResponseReader reader;
    QByteArray body;
    const auto take = [&] {
        if (reader.headComplete() || reader.readHead(connection)) {
            for (char byte = 0; reader.readBody(connection, &byte, 1) > 0;) {
                body.append(byte);
            }
        }
    };
    take();
    if (closed) {
        reader.connectionClosed();
        take();
    }
    FileKeystream stream(key, nonce);
    return stream.decipher(body, true);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    static constexpr std::array<qint64, 4> thresholds { 1, 64, 200, 4096 };
    static constexpr std::array<qint64, 4> chunks { 1, 63, 64, 1000 };
    static constexpr std::array<qint64, 8> limits { DownloadLimits::maxObjectBytes, 0, 1, 63, 64, 100, 1000, 5000 };
    const qint64 maxBytes = limits[data[1] & 0x07];
    FailingSink sink((data[0] >> 4) & 0x07, (data[0] & 0x80) != 0);
    DownloadBody body(FileKeystream(key, nonce), maxBytes, sink, [](double) {},
        { thresholds[data[0] & 0x03], chunks[(data[0] >> 2) & 0x03] });

    test::TrickleDevice connection;
    QByteArray arrived; // every byte the body was offered before it was cut off
    bool closed = false;
    for (std::size_t at = 2; at < size && !closed;) {
        const std::uint8_t op = data[at++];
        if ((op >> 6) == 2) {
            body.connectionClosed(connection);
            closed = true;
        } else if ((op >> 6) == 3) {
            body.fail(u"connection reset"_qs);
        } else {
            const std::size_t wanted = std::size_t((op & 0x3f) + 1) * ((op >> 6) == 1 ? 64 : 1);
            const std::size_t length = std::min(wanted, size - at);
            const QByteArray piece = fuzz::bytes(data + at, length);
            at += length;
            const bool open = !body.hasEnded();
            connection.arrive(piece);
            body.take(connection);
            if (open) {
                arrived += piece;
            }
        }
    }
    const qint64 writtenBefore = sink.written.size();
    const QString failure = body.failure();
    if (body.hasEnded()) { // whatever comes later changes nothing
        connection.arrive(QByteArrayLiteral("HTTP/1.1 200 OK\r\n\r\nmore"));
        body.take(connection);
        body.connectionClosed(connection);
        fuzz::require(sink.written.size() == writtenBefore, "written after the end");
        fuzz::require(body.failure() == failure, "the failure changed after the end");
    }
    fuzz::require(body.isComplete() == (body.hasEnded() && failure.isEmpty()), "complete and failed at once");
    fuzz::require(!body.isComplete() || body.received() <= maxBytes, "a body beyond the limit completed");
    fuzz::require(!body.isComplete() || sink.written.size() == body.received(), "a complete body not all written");
    fuzz::require(referencePlain(arrived, closed).startsWith(sink.written), "written bytes that are not the body's");
    return 0;
}
