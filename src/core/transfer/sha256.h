#pragma once

#include <QByteArray>

#include <memory>

struct evp_md_ctx_st;

namespace vexora {

// A SHA-256 digest fed piece by piece, as a file is sealed or unsealed. Throws FileSealingError
// when the digest cannot be computed.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const char* data, qint64 length);
    [[nodiscard]] QByteArray finish();

private:
    struct Free {
        void operator()(evp_md_ctx_st* ctx) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> ctx_;
};

} // namespace vexora
