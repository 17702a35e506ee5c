// The pairing API's JSON answers, read as the pairing step reads them: the QR answer and the
// connection answer (whose device certificate is a Base64 certificate packet).
#include "fuzz_support.h"
#include "pairing/credential_json.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace vexora;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(fuzz::bytes(data, size));
    const QJsonObject json = document.object();
    // Only CredentialJsonError and the certificate packet's own error (both runtime errors)
    // may leave the readers; anything else escapes and ends the run.
    try {
        (void)apiAccessInfoFromJson(json);
    } catch (const std::runtime_error&) {
    }
    try {
        (void)mqttConnectionInfoFromJson(json);
    } catch (const std::runtime_error&) {
    }
    return 0;
}
