/*
 * Keeps several texts in one QByteArray as length-prefixed UTF-8 fields, and converts between
 * QString and UTF-8. view() walks the fields from the start with fieldAt(). set() collects the
 * current fields as views into data_, swaps in the new text, and lets write() build a fresh block
 * that replaces data_ only at the end.
 */
#include "util/packed_strings.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>

namespace vexora {

namespace {

// Texts are encoded on the stack up to this size, so that the block allocated is exactly theirs.
constexpr qsizetype scratchBytes = 1024;
// Each length byte carries seven bits, lowest first; a set top bit means another length byte
// follows.
constexpr int lengthBitsPerByte = 7;
constexpr unsigned lengthBits = 0x7F;
constexpr unsigned moreLengthFollows = 0x80;

// The field starting at `at`, and where the next one starts; an empty view past the end.
struct Field {
    QUtf8StringView text;
    qsizetype next = 0;
};

// The bytes 0x85 0x01 give a length of 5 + (1 << 7) = 133. A length longer than the bytes left is
// cut to what remains. A length whose last byte is missing yields an empty view with next at the
// end, which stops any walk.
Field fieldAt(const QByteArray& data, qsizetype at)
{
    qsizetype length = 0;
    int shift = 0;
    while (at < data.size()) {
        const auto byte = static_cast<unsigned char>(data[at++]);
        length |= static_cast<qsizetype>(byte & lengthBits) << shift;
        shift += lengthBitsPerByte;
        if ((byte & moreLengthFollows) == 0) {
            const qsizetype size = std::min(length, data.size() - at);
            return { QUtf8StringView(data.constData() + at, size), at + size };
        }
    }
    return { {}, data.size() };
}

// The count writeLength() uses: 1 below 128, 2 below 16384; for 200, 200 ≥ 128, so 2.
int lengthBytes(qsizetype length)
{
    int bytes = 1;
    while (length >= (qsizetype(1) << (lengthBitsPerByte * bytes))) {
        ++bytes;
    }
    return bytes;
}

// 200 is written as 0xC8 (72 with the follow bit), then 0x01.
char* writeLength(char* out, qsizetype length)
{
    while (length > static_cast<qsizetype>(lengthBits)) {
        *out++ = static_cast<char>((static_cast<unsigned>(length) & lengthBits) | moreLengthFollows);
        length >>= lengthBitsPerByte;
    }
    *out++ = static_cast<char>(length);
    return out;
}

using Utf8Scratch = QVarLengthArray<char, scratchBytes>;

// UTF-8 on the stack for short texts; half a surrogate pair becomes the replacement character.
void encodeUtf8(QStringView text, Utf8Scratch& out)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    // Sized to the worst case that requiredSpace() reports, then cut to the bytes actually
    // written.
    out.resize(encoder.requiredSpace(text.size()));
    out.resize(encoder.appendToBuffer(out.data(), text) - out.data());
}

} // namespace

QUtf8StringView PackedStrings::view(int field) const
{
    qsizetype at = 0;
    for (int i = 0; at < data_.size(); ++i) {
        const Field found = fieldAt(data_, at);
        if (i == field) {
            return found.text;
        }
        at = found.next;
    }
    // A field past the stored ones, or a negative one, reads as empty.
    return {};
}

void PackedStrings::set(int field, QStringView value)
{
    Utf8Scratch written;
    encodeUtf8(value, written);
    QVarLengthArray<QUtf8StringView, 4> fields;
    for (qsizetype at = 0; at < data_.size();) {
        const Field next = fieldAt(data_, at);
        fields.append(next.text);
        at = next.next;
    }
    // The gap before a far new field is padded with empty views, which are stored as zero-length
    // fields.
    if (fields.size() <= field) {
        fields.resize(field + 1);
    }
    fields[field] = QUtf8StringView(written.constData(), written.size());
    write(fields.constData(), fields.size());
}

void PackedStrings::assign(std::initializer_list<QUtf8StringView> fields)
{
    write(fields.begin(), static_cast<qsizetype>(fields.size()));
}

void PackedStrings::write(const QUtf8StringView* fields, qsizetype count)
{
    // Setting the last field to empty shortens the block, which keeps the rule that no empty field
    // ends it.
    while (count > 0 && fields[count - 1].isEmpty()) {
        --count;
    }
    qsizetype size = 0;
    for (qsizetype i = 0; i < count; ++i) {
        size += lengthBytes(fields[i].size()) + fields[i].size();
    }
    QByteArray packed(size, Qt::Uninitialized);
    char* out = packed.data();
    for (qsizetype i = 0; i < count; ++i) {
        out = writeLength(out, fields[i].size());
        out = std::copy_n(fields[i].data(), fields[i].size(), out);
    }
    // Replaced only after copying, since the views in `fields` may point into the old block.
    data_ = std::move(packed);
}

QByteArray compactUtf8(QStringView text)
{
    Utf8Scratch scratch;
    encodeUtf8(text, scratch);
    return QByteArray(scratch.constData(), scratch.size());
}

QString readUtf8(QUtf8StringView utf8)
{
    QStringDecoder decoder(
        QStringDecoder::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), utf8.size()));
}

} // namespace vexora
