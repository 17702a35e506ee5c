/*
 * Computes SHA-256 through OpenSSL's EVP interface, either directly or on a worker thread.
 * BackgroundSha256 copies each piece into a queue under one mutex, and the worker takes the pieces
 * in order and digests them outside the lock. One condition variable wakes both a feeder waiting
 * for room and the worker waiting for pieces. finish() closes the queue, joins the worker and
 * returns the digest, which is empty once the worker has failed.
 */
#include "transfer/sha256.h"

#include "transfer/file_keystream.h"

#include <openssl/crypto.h>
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
    // EVP_MAX_MD_SIZE is only an upper bound, so the buffer is cut to the 32 bytes SHA-256 writes.
    digest.truncate(length);
    return digest;
}

BackgroundSha256::BackgroundSha256()
    : thread_([this] { run(); })
{
}

BackgroundSha256::~BackgroundSha256()
{
    {
        const std::lock_guard lock(mutex_);
        // Dropped so that the worker stops at once instead of digesting pieces nobody will read.
        waiting_.clear();
        waitingBytes_ = 0;
    }
    stop();
}

void BackgroundSha256::update(const char* data, qint64 length)
{
    std::unique_lock lock(mutex_);
    // Room is checked before the piece is added, so one large piece can push the queue past the
    // bound: 7 MiB waiting plus a 4 MiB piece makes 11 MiB.
    changed_.wait(lock, [this] { return waitingBytes_ < maxWaitingBytes || failed_; });
    if (failed_) {
        return;
    }
    waiting_.emplace_back(data, length);
    waitingBytes_ += length;
    changed_.notify_all();
}

QByteArray BackgroundSha256::finish()
{
    stop();
    return digest_;
}

void BackgroundSha256::stop()
{
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void BackgroundSha256::run()
{
    try {
        Sha256 sha;
        for (;;) {
            QByteArray piece;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return !waiting_.empty() || closing_; });
                if (waiting_.empty()) {
                    break; // closing, and everything is digested
                }
                piece = std::move(waiting_.front());
                waiting_.pop_front();
            }
            sha.update(piece.constData(), piece.size());
            {
                const std::lock_guard lock(mutex_);
                waitingBytes_ -= piece.size();
            }
            changed_.notify_all();
        }
        digest_ = sha.finish();
    } catch (const std::exception&) {
        // An empty digest matches no checksum; nothing waits for this thread any more.
        const std::lock_guard lock(mutex_);
        digest_.clear();
        failed_ = true;
        waiting_.clear();
        waitingBytes_ = 0;
    }
    changed_.notify_all();
    // Frees OpenSSL's per-thread state before this thread ends.
    OPENSSL_thread_stop();
}

} // namespace vexora
