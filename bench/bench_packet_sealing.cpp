// Seal and open a 1 KiB command through our packet framing, next to the raw libsodium box
// calls on the same bytes, in the same run. Prints packets per second and the ratio.
#include "session/packet.h"
#include "util/sodium_init.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vexora;

namespace {

constexpr int iterations = 20'000;
constexpr int rounds = 7;

unsigned char* u(QByteArray& b)
{
    return reinterpret_cast<unsigned char*>(b.data());
}

// Best nanoseconds per operation over several rounds; the fastest round is the least disturbed.
double bestNsPerOp(const std::function<void()>& op)
{
    double best = 1e18;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < iterations; ++i) {
            op();
        }
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / iterations);
    }
    return best;
}

void report(const char* what, double oursNs, double rawNs)
{
    std::printf("%-5s ours %9.0f packets/s  raw %9.0f packets/s  ratio %.3f\n", what, 1e9 / oursNs, 1e9 / rawNs,
        oursNs / rawNs);
}

} // namespace

int main()
{
    ensureSodium();
    QByteArray desktopPublic(32, Qt::Uninitialized), desktopSecret(32, Qt::Uninitialized);
    QByteArray phonePublic(32, Qt::Uninitialized), phoneSecret(32, Qt::Uninitialized);
    crypto_box_keypair(u(desktopPublic), u(desktopSecret));
    crypto_box_keypair(u(phonePublic), u(phoneSecret));
    const PacketBox box(CommunicationKey { desktopSecret, phonePublic });

    QByteArray command(1024, Qt::Uninitialized);
    randombytes_buf(command.data(), static_cast<size_t>(command.size()));
    unsigned char shared[crypto_box_BEFORENMBYTES];
    if (crypto_box_beforenm(shared, u(phonePublic), u(desktopSecret)) != 0) {
        return 1;
    }

    // Raw sealing of the same plaintext (type + command) with a fresh nonce, as our framing does.
    QByteArray plain = QByteArray(1, '\x04') + command;
    QByteArray rawOut(plain.size() + crypto_box_MACBYTES, Qt::Uninitialized);
    unsigned char nonce[crypto_box_NONCEBYTES];
    volatile char sink = 0;
    const double rawSeal = bestNsPerOp([&] {
        randombytes_buf(nonce, sizeof nonce);
        if (crypto_box_easy_afternm(u(rawOut), u(plain), static_cast<unsigned long long>(plain.size()), nonce, shared)
            == 0) {
            sink = sink + rawOut[0];
        }
    });
    const double ourSeal = bestNsPerOp([&] { sink = sink + packet::frame(4, command, &box).at(5); });

    // Opening: a packet as the phone sends it (nonce first).
    QByteArray incoming(crypto_box_NONCEBYTES, Qt::Uninitialized);
    randombytes_buf(incoming.data(), crypto_box_NONCEBYTES);
    const QByteArray phonePlain = QByteArray::fromHex("060101") + command;
    QByteArray boxed(phonePlain.size() + crypto_box_MACBYTES, Qt::Uninitialized);
    if (crypto_box_easy_afternm(u(boxed), reinterpret_cast<const unsigned char*>(phonePlain.constData()),
            static_cast<unsigned long long>(phonePlain.size()),
            reinterpret_cast<const unsigned char*>(incoming.constData()), shared)
        != 0) {
        return 1;
    }
    incoming += boxed;
    QByteArray rawPlain(phonePlain.size(), Qt::Uninitialized);
    const double rawOpen = bestNsPerOp([&] {
        if (crypto_box_open_easy_afternm(u(rawPlain),
                reinterpret_cast<const unsigned char*>(incoming.constData()) + crypto_box_NONCEBYTES,
                static_cast<unsigned long long>(boxed.size()),
                reinterpret_cast<const unsigned char*>(incoming.constData()), shared)
            == 0) {
            sink = sink + rawPlain[2];
        }
    });
    const double ourOpen
        = bestNsPerOp([&] { sink = sink + static_cast<char>(packet::read(packet::open(incoming, &box)).type); });

    std::printf("1 KiB command, best of %d rounds x %d packets\n", rounds, iterations);
    report("seal", ourSeal, rawSeal);
    report("open", ourOpen, rawOpen);
    return 0;
}
