#pragma once

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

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

// A SHA-256 digest computed on a thread of its own, so that digesting a download overlaps with
// receiving, unsealing and writing it. Pieces are copied in, in order; while `maxWaitingBytes`
// are waiting, update() waits.
class BackgroundSha256 {
public:
    static constexpr qint64 maxWaitingBytes = 8 << 20;

    BackgroundSha256();
    ~BackgroundSha256();
    BackgroundSha256(const BackgroundSha256&) = delete;
    BackgroundSha256& operator=(const BackgroundSha256&) = delete;

    void update(const char* data, qint64 length);
    // The digest of every piece; empty when it could not be computed.
    [[nodiscard]] QByteArray finish();

private:
    void run();
    void stop();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<QByteArray> waiting_;
    qint64 waitingBytes_ = 0;
    bool closing_ = false;
    bool failed_ = false;
    QByteArray digest_;
    std::thread thread_; // started last
};

} // namespace vexora
