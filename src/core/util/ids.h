#pragma once

#include <QString>

namespace vexora {

// A random version-4 UUID as 32 lower-case hexadecimal characters, without hyphens.
[[nodiscard]] QString newUuidHex();

// 16 characters drawn by an ordinary pseudo-random generator from the alphabet
// "AaBbCcDdEeFfGgHhIiJjKkLlMmNnOoPpQqRrSsTtUuVvWwXxYyZz1234567890"; names temporary files.
[[nodiscard]] QString generateRandomString();

// A one-to-one conversation's identifier: the pin in decimal, left-padded with "0" to
// 10 characters (longer pins are written in full).
[[nodiscard]] QString contactUid(quint64 vxPin);

} // namespace vexora
