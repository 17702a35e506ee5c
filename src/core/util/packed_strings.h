#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <QUtf8StringView>

#include <initializer_list>

namespace vexora {

// UTF-8 text in a block of exactly its size (a conversion leaves room for three bytes a character).
[[nodiscard]] QByteArray compactUtf8(QStringView text);
// The text compactUtf8() wrote, a leading U+FEFF included (QString::fromUtf8 would drop it).
[[nodiscard]] QString readUtf8(QUtf8StringView utf8);

// A few short texts kept in one UTF-8 block. A message is held by the hundred thousand, and its
// ids and sender name as separate UTF-16 strings cost an allocation and twice the bytes each.
// Reading field i walks the fields before it; writing a field rebuilds the block.
class PackedStrings {
public:
    [[nodiscard]] QUtf8StringView view(int field) const;
    [[nodiscard]] QString text(int field) const { return readUtf8(view(field)); }
    [[nodiscard]] bool holds(int field, QStringView value) const { return QAnyStringView::equal(view(field), value); }
    void set(int field, QStringView value);
    // Writes every field at once, in order; each must be valid UTF-8.
    void assign(std::initializer_list<QUtf8StringView> fields);
    // The block itself, for hashing all fields at once.
    [[nodiscard]] const QByteArray& bytes() const { return data_; }

private:
    void write(const QUtf8StringView* fields, qsizetype count);

    // Each field in turn: its length in bytes (LEB128), then its bytes. Fields past the last
    // written one are empty, and no empty field ends the block, so equal fields mean equal blocks.
    QByteArray data_;
};

} // namespace vexora
