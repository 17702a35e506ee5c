#pragma once

#include "session/connection_info.h"

#include <memory>

using SSL_CTX = struct ssl_ctx_st;

namespace vexora {

struct SslContextFree {
    void operator()(SSL_CTX* context) const;
};
using SslContextPtr = std::unique_ptr<SSL_CTX, SslContextFree>;

// A TLS client context built from memory only: it trusts nothing but the given certificates
// (never the system's roots), presents the certificate that matches the private key with the
// rest of the chain, and accepts only a server certificate issued for `host` (a name or an IP
// address). Throws std::runtime_error with a message that holds no key material.
SslContextPtr makeClientTlsContext(const ConnectionInfo& info);

} // namespace vexora
