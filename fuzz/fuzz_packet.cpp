// Packets from the phone, end to end into the model: opened (unsealed, or sealed with a fixed key
// pair) and processed into the conversation registry as the session does for each received one.
//
// Input: one mode byte, then one or more packets separated by "|VX|" (processed in order into a
// registry that starts empty). Mode bit 0 off: the packets travel unsealed. Bit 0 on, bit 1 off:
// each packet is sealed by the phone's side first, so the processing sees the plaintext after a
// successful opening. Bits 0 and 1 on: the bytes are handed to the opening as they are.
#include "fuzz_support.h"
#include "model/conversation.h"
#include "session/master_controller.h"
#include "session/mqtt_link.h"
#include "session/packet.h"
#include "session/packet_processor.h"
#include "util/clock.h"

#include <sodium.h>

#include <memory>

using namespace vexora;

namespace {

// The session needs a link to exist; these inputs never reach the broker.
class NoLink final : public MqttLink {
public:
    void connect() override { }
    bool send(const QByteArray&, const QString&) override { return false; }
    void unsubscribeTopic() override { }
    void shutdown() override { }
};

struct Keys {
    QByteArray desktopPublic { crypto_box_PUBLICKEYBYTES, '\0' };
    QByteArray desktopSecret { crypto_box_SECRETKEYBYTES, '\0' };
    QByteArray phonePublic { crypto_box_PUBLICKEYBYTES, '\0' };
    QByteArray phoneSecret { crypto_box_SECRETKEYBYTES, '\0' };

    Keys()
    {
        const QByteArray desktopSeed(crypto_box_SEEDBYTES, '\x11');
        const QByteArray phoneSeed(crypto_box_SEEDBYTES, '\x22');
        crypto_box_seed_keypair(writable(desktopPublic), writable(desktopSecret), readable(desktopSeed));
        crypto_box_seed_keypair(writable(phonePublic), writable(phoneSecret), readable(phoneSeed));
    }

    // What the phone publishes: nonce, authenticator, ciphertext.
    [[nodiscard]] QByteArray sealAsPhone(const QByteArray& plain) const
    {
        QByteArray packet(crypto_box_NONCEBYTES + crypto_box_MACBYTES + plain.size(), '\x33');
        auto* out = writable(packet);
        const int sealed = crypto_box_easy(out + crypto_box_NONCEBYTES, readable(plain),
            static_cast<unsigned long long>(plain.size()), out, readable(desktopPublic), readable(phoneSecret));
        fuzz::require(sealed == 0, "the phone's side cannot seal");
        return packet;
    }

    static unsigned char* writable(QByteArray& data) { return reinterpret_cast<unsigned char*>(data.data()); }
    static const unsigned char* readable(const QByteArray& data)
    {
        return reinterpret_cast<const unsigned char*>(data.constData());
    }
};

struct World {
    ManualScheduler clock;
    MasterController* controller = nullptr;
    Keys keys;
    std::unique_ptr<PacketBox> box;

    World()
    {
        auto owned = std::make_unique<MasterController>(
            clock, [](const ConnectionInfo&, LinkListener&, Scheduler&) { return std::make_unique<NoLink>(); });
        controller = owned.get();
        MasterController::install(std::move(owned));
        box = std::make_unique<PacketBox>(CommunicationKey { keys.desktopSecret, keys.phonePublic });
    }
};

World* world = nullptr;

void receive(const QByteArray& payload, const PacketBox* box)
{
    PacketProcessor processor(*world->controller);
    try {
        processor.processPacket(packet::open(payload, box));
    } catch (const PacketError&) {
        // Dropped with its log line, as the session does.
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::setUp(true);
    if (sodium_init() < 0) {
        std::abort();
    }
    world = new World; // kept until the process ends, like the session
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const bool sealed = (mode & 1) != 0;
    const bool raw = (mode & 2) != 0;

    Conversation::clear();
    world->controller->contacts.clear();
    const QByteArray input = fuzz::bytes(data + 1, size - 1);
    qsizetype from = 0;
    while (from <= input.size()) {
        qsizetype end = input.indexOf("|VX|", from);
        if (end < 0) {
            end = input.size();
        }
        const QByteArray payload = input.mid(from, end - from);
        if (!sealed) {
            receive(payload, nullptr);
        } else {
            receive(raw ? payload : world->keys.sealAsPhone(payload), world->box.get());
        }
        // The model's change streams are delivered after each step, as on the UI thread.
        QCoreApplication::processEvents();
        from = end + 4;
    }
    Conversation::clear();
    QCoreApplication::processEvents();
    return 0;
}
