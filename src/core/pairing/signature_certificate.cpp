/*
 * Splits a certificate packet of the pairing API into seven fixed-size header fields, followed by
 * tag, length and value entries keyed by a one-character string. setPacket resets the object and
 * re-splits it, fromBase64 decodes text and then calls setPacket, and entry() looks up one value.
 */
#include "pairing/signature_certificate.h"

#include <QChar>

#include <algorithm>
#include <string>

namespace vexora {

// A fresh certificate holds every header field zero-filled at its full size, for example 64 zero
// bytes for the first.
SignatureCertificate::SignatureCertificate()
{
    for (int i = 0; i < headerFieldCount; ++i) {
        headerFields_[static_cast<std::size_t>(i)] = QByteArray(headerFieldSizes[static_cast<std::size_t>(i)], '\0');
    }
}

void SignatureCertificate::setPacket(const QByteArray& packet)
{
    *this = SignatureCertificate();
    const QByteArrayView bytes(packet);
    qsizetype offset = 0;
    for (int i = 0; i < headerFieldCount; ++i) {
        // A packet shorter than the header yields short fields: a 70-byte packet gives 64, 1, 4
        // and 1 bytes, then three empty fields.
        const qsizetype size
            = std::min<qsizetype>(headerFieldSizes[static_cast<std::size_t>(i)], bytes.size() - offset);
        headerFields_[static_cast<std::size_t>(i)] = bytes.sliced(offset, size).toByteArray();
        offset += size;
    }
    while (offset < bytes.size()) {
        // The byte goes through uchar, so values of 0x80 and above become Latin-1 characters
        // instead of negative codes.
        const QString tag(QChar(static_cast<char16_t>(static_cast<uchar>(bytes[offset]))));
        if (offset + 1 == bytes.size()) {
            throw SignatureCertificateError("Certificate packet ends after the tag of an entry at byte "
                + std::to_string(offset) + " of " + std::to_string(bytes.size()));
        }
        const qsizetype declared = static_cast<uchar>(bytes[offset + 1]);
        offset += 2;
        const qsizetype length = std::min(declared, bytes.size() - offset);
        // A repeated tag replaces the earlier value, so the last entry wins.
        entries_.insert(tag, bytes.sliced(offset, length).toByteArray());
        offset += length;
    }
}

SignatureCertificate SignatureCertificate::fromBase64(const QByteArray& text)
{
    // Decoding stops at the first invalid character, and the result then tests false.
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        throw SignatureCertificateError("Certificate packet is not valid Base64");
    }
    SignatureCertificate certificate;
    certificate.setPacket(*decoded);
    return certificate;
}

std::optional<QByteArray> SignatureCertificate::entry(const QString& tag) const
{
    const auto found = entries_.constFind(tag);
    if (found == entries_.constEnd()) {
        return std::nullopt;
    }
    return *found;
}

} // namespace vexora
