// The certificate packet of the pairing API: the raw packet, and the Base64 text it travels in.
#include "fuzz_support.h"
#include "pairing/signature_certificate.h"

using namespace vexora;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = fuzz::bytes(data, size);
    try {
        SignatureCertificate certificate;
        certificate.setPacket(input);
        qsizetype total = 0;
        for (const QByteArray& value : certificate.entries()) {
            total += value.size() + 2;
        }
        // Nothing is read beyond the packet: the entries fit into what follows the header.
        fuzz::require(total <= std::max<qsizetype>(0, input.size() - SignatureCertificate::headerSize),
            "entries larger than the packet");
        (void)certificate.entry(QStringLiteral("E"));
        (void)certificate.entry(QStringLiteral("t"));
    } catch (const SignatureCertificateError&) {
    }
    try {
        (void)SignatureCertificate::fromBase64(input);
    } catch (const SignatureCertificateError&) {
    }
    return 0;
}
