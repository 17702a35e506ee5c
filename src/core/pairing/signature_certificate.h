#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include <array>
#include <optional>
#include <stdexcept>

namespace vexora {

// A certificate packet that cannot be split into its parts.
class SignatureCertificateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A certificate packet of the pairing API: a fixed header followed by tagged entries
// (tag byte, length byte, value). Only splits the bytes; nothing is verified.
class SignatureCertificate {
public:
    static constexpr int headerFieldCount = 7;
    // Sizes of the header fields in packet order; the first is the signature field.
    static constexpr std::array<int, headerFieldCount> headerFieldSizes { 64, 1, 4, 8, 8, 8, 4 };
    static constexpr int headerSize = 97;

    SignatureCertificate();

    // Splits a decoded packet. A packet shorter than the header leaves short header fields and
    // no entries; a value cut short keeps the bytes present. Throws SignatureCertificateError
    // when the packet ends right after a tag byte.
    void setPacket(const QByteArray& packet);

    // Decodes the Base64 text in which the pairing API carries a packet, then splits it.
    // Throws SignatureCertificateError for text that is not Base64.
    [[nodiscard]] static SignatureCertificate fromBase64(const QByteArray& text);

    [[nodiscard]] const std::array<QByteArray, headerFieldCount>& headerFields() const { return headerFields_; }
    [[nodiscard]] const QMap<QString, QByteArray>& entries() const { return entries_; }
    // The value stored under a one-character tag; absent when the packet has no such entry.
    [[nodiscard]] std::optional<QByteArray> entry(const QString& tag) const;

private:
    std::array<QByteArray, headerFieldCount> headerFields_;
    QMap<QString, QByteArray> entries_;
};

} // namespace vexora
