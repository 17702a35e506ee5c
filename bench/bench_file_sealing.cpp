// Seal a 64 MiB file with FileEncoder (read, SHA-256, Salsa20 in pieces, write) next to the raw
// libsodium stream plus SHA-256 over the same bytes already in memory, in the same run. A plain
// read-and-write copy of the file shows how much of the difference is file I/O.
#include "transfer/file_sealing.h"
#include "util/sodium_init.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/evp.h>
#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace vexora;

namespace {

constexpr qint64 fileSize = 64 * 1024 * 1024;
constexpr int rounds = 5;

class DiscardingChannel final : public FileEncoderChannel {
public:
    void send(FileEncoderMessage message) override
    {
        if (const auto* result = std::get_if<FileEncoderResult>(&message)) {
            checksum = result->checksum;
        }
        failed = failed || std::holds_alternative<FileEncoderFailed>(message);
    }
    [[nodiscard]] bool isClosed() const override { return false; }

    QByteArray checksum;
    bool failed = false;
};

// Best seconds over several rounds; the fastest round is the least disturbed.
double bestSeconds(const std::function<void()>& run)
{
    double best = 1e18;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

double megabytesPerSecond(double seconds)
{
    return static_cast<double>(fileSize) / (1024.0 * 1024.0) / seconds;
}

unsigned char* u(QByteArray& bytes)
{
    return reinterpret_cast<unsigned char*>(bytes.data());
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

int main()
{
    ensureSodium();
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QByteArray plain(fileSize, Qt::Uninitialized);
    randombytes_buf(plain.data(), static_cast<size_t>(plain.size()));
    QByteArray key(32, Qt::Uninitialized), nonce(8, Qt::Uninitialized);
    randombytes_buf(key.data(), 32);
    randombytes_buf(nonce.data(), 8);
    const QString plainPath = dir.filePath(QStringLiteral("plain.bin"));
    const QString sealedPath = dir.filePath(QStringLiteral("sealed.bin"));
    const QString copyPath = dir.filePath(QStringLiteral("copy.bin"));
    if (!writeFile(plainPath, plain)) {
        std::fprintf(stderr, "cannot write the test file\n");
        return 1;
    }

    DiscardingChannel channel;
    const double ours = bestSeconds([&] { FileEncoder(plainPath, sealedPath, key, nonce).encryptFile(channel); });

    QByteArray rawSealed(fileSize, Qt::Uninitialized);
    QByteArray rawDigest(32, Qt::Uninitialized);
    const double raw = bestSeconds([&] {
        crypto_stream_salsa20_xor_ic(
            u(rawSealed), u(plain), static_cast<unsigned long long>(fileSize), u(nonce), 0, u(key));
        EVP_Digest(plain.constData(), static_cast<size_t>(fileSize), u(rawDigest), nullptr, EVP_sha256(), nullptr);
    });

    const double copy = bestSeconds([&] {
        QFile in(plainPath), out(copyPath);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return;
        }
        QByteArray chunk(FileEncoder::defaultChunkSize, Qt::Uninitialized);
        for (qint64 n; (n = in.read(chunk.data(), chunk.size())) > 0;) {
            out.write(chunk.constData(), n);
        }
    });

    QFile sealed(sealedPath);
    if (channel.failed || channel.checksum != rawDigest || !sealed.open(QIODevice::ReadOnly)
        || sealed.readAll() != rawSealed) {
        std::fprintf(stderr, "the sealed file differs from the raw stream\n");
        return 1;
    }

    std::printf("64 MiB, best of %d rounds\n", rounds);
    std::printf("file sealing   %8.0f MB/s\n", megabytesPerSecond(ours));
    std::printf("raw in memory  %8.0f MB/s  (Salsa20 + SHA-256)\n", megabytesPerSecond(raw));
    std::printf("file copy      %8.0f MB/s  (read + write, no crypto)\n", megabytesPerSecond(copy));
    std::printf("ratio sealing / raw        %.2f\n", ours / raw);
    std::printf("ratio sealing / (raw+copy) %.2f\n", ours / (raw + copy));
    return 0;
}
