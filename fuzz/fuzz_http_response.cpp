// The transfer client's HTTP/1.1 response reader: status line, head, and a body framed by a
// declared length, chunks, or the end of the connection, arriving in pieces of any size.
//
// Input: one settings byte, then the bytes the server sends. Bit 0: the answer to a HEAD. Bits
// 1-4: the size of each arriving piece minus one. Bits 5-6: the reader's buffer, 1, 7, 64 or
// 4096 bytes. Bit 7: the server closes the connection after the last piece.
#include "fuzz_support.h"
#include "support/trickle_device.h"
#include "transfer/http_response_reader.h"

#include <QIODevice>

#include <algorithm>
#include <array>

using namespace vexora;

using Trickle = test::TrickleDevice;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::uint8_t settings = data[0];
    const qsizetype pieceSize = ((settings >> 1) & 0x0f) + 1;
    static constexpr std::array<qint64, 4> bufferSizes { 1, 7, 64, 4096 };
    const qint64 bufferSize = bufferSizes[(settings >> 5) & 0x03];
    const QByteArray response = fuzz::bytes(data + 1, size - 1);

    Trickle connection;
    HttpResponseReader reader((settings & 1) != 0);
    std::array<char, 4096> buffer {};
    qint64 received = 0;
    const auto take = [&] {
        if (reader.headComplete() || reader.readHead(connection)) {
            for (qint64 length; (length = reader.readBody(connection, buffer.data(), bufferSize)) > 0;) {
                fuzz::require(length <= bufferSize, "body piece larger than the buffer");
                received += length;
            }
        }
    };
    for (qsizetype from = 0; from < response.size(); from += pieceSize) {
        connection.arrive(response.mid(from, pieceSize));
        take();
    }
    if ((settings & 0x80) != 0) {
        reader.connectionClosed();
        take();
    }
    fuzz::require(received <= response.size(), "more body than bytes sent");
    if (reader.contentLength() >= 0) {
        fuzz::require(received <= reader.contentLength(), "body beyond its declared length");
    }
    if (reader.headComplete()) {
        fuzz::require(reader.status() >= 200 && reader.status() <= 999, "final head with an interim status");
    }
    (void)reader.header(QByteArrayLiteral("location"));
    (void)reader.closesConnection();
    return 0;
}
