/*
 * Overwrites the bytes of Qt strings in their shared buffer with sodium_memzero before clearing
 * them; the optional overloads also reset the optional.
 */
#include "util/secrets.h"

#include <sodium.h>

namespace vexora::secrets {

void wipe(QByteArray& bytes)
{
    // isMutable() is false for data not on the heap, such as a literal, which is left as is.
    if (bytes.data_ptr().isMutable()) {
        sodium_memzero(const_cast<char*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    }
    bytes.clear();
}

void wipe(QString& text)
{
    if (text.data_ptr().isMutable()) {
        sodium_memzero(const_cast<QChar*>(text.constData()), static_cast<size_t>(text.size()) * sizeof(QChar));
    }
    text.clear();
}

void wipe(std::optional<QByteArray>& bytes)
{
    if (bytes) {
        wipe(*bytes);
        bytes.reset();
    }
}

void wipe(std::optional<QString>& text)
{
    if (text) {
        wipe(*text);
        text.reset();
    }
}

} // namespace vexora::secrets
