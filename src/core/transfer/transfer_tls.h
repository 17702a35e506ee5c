#pragma once

#include "session/connection_info.h"

#include <QSslConfiguration>

namespace vexora {

// The TLS context of the object server: the pairing's certificates are the only trust anchors
// (never the system roots), and the pairing's client certificate and key are presented. Material
// that cannot be read is left out (and logged without its content): the server then refuses us.
[[nodiscard]] QSslConfiguration mutualTlsConfiguration(const VXTLSInfo& tlsInfo);

} // namespace vexora
