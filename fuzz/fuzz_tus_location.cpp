// The upload client's reading of the server's "location" and "upload-offset" headers.
//
// Input: one byte choosing the base URL, then the header value.
#include "fuzz_support.h"
#include "transfer/custom_tus_client.h"

#include <QUrl>

#include <array>

using namespace vexora;

namespace {

const std::array<QUrl, 3>& bases()
{
    static const std::array<QUrl, 3> urls { QUrl(QStringLiteral("https://127.0.0.1:4000/")),
        QUrl(QStringLiteral("https://files.example.org/files/")), QUrl(QStringLiteral("https://[::1]:47442")) };
    return urls;
}

} // namespace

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
    const QUrl& base = bases()[data[0] % bases().size()];
    const QByteArray header = fuzz::bytes(data + 1, size - 1);

    const QUrl location = CustomTusClient::resolveLocation(base, header);
    if (!location.isEmpty()) {
        // The chunks carry the client certificate: they may only go to the server we chose.
        fuzz::require(location.scheme().compare(base.scheme(), Qt::CaseInsensitive) == 0, "location changes scheme");
        fuzz::require(location.host().compare(base.host(), Qt::CaseInsensitive) == 0, "location changes host");
        fuzz::require(location.port(443) == base.port(443), "location changes port");
        (void)CustomTusClient::lastPathSegment(location);
    }
    const std::optional<qint64> offset = CustomTusClient::parseOffset(header);
    fuzz::require(!offset || *offset >= 0, "negative upload offset");
    return 0;
}
