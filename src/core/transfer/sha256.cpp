#include "transfer/sha256.h"

#include "transfer/file_keystream.h"

#include <openssl/evp.h>

namespace vexora {

void Sha256::Free::operator()(evp_md_ctx_st* ctx) const
{
    EVP_MD_CTX_free(ctx);
}

Sha256::Sha256()
    : ctx_(EVP_MD_CTX_new())
{
    if (!ctx_ || EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) != 1) {
        throw FileSealingError("SHA-256 is not available");
    }
}

Sha256::~Sha256() = default;

void Sha256::update(const char* data, qint64 length)
{
    if (EVP_DigestUpdate(ctx_.get(), data, static_cast<size_t>(length)) != 1) {
        throw FileSealingError("SHA-256 update failed");
    }
}

QByteArray Sha256::finish()
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx_.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1) {
        throw FileSealingError("SHA-256 final failed");
    }
    digest.truncate(length);
    return digest;
}

} // namespace vexora
