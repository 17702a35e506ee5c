// A burst of NewMessage packets over many chats into a model that already holds many messages,
// with the conversation list model and one open conversation's message list model attached as
// the screen holds them (the models alone, no view). The link hands over in one turn of the event
// loop the packets of one socket read, which under a burst is a whole TLS record's worth; the burst
// is handled that way and, as the worst case, with each packet in a turn of its own. The queued
// change streams run between the turns. The floor in the same run: the protobuf parse of the same
// packets plus one empty turn of the event loop per packet. Also prints the longest stall of the
// event loop during the burst and the memory each held message costs.
#include "bench_measure.h"

#include "conversation/message_list_model.h"
#include "model/conversation.h"
#include "models/conversation_list_model.h"
#include "proto/command.pb.h"
#include "session/master_controller.h"
#include "session/packet.h"
#include "util/clock.h"
#include "util/ids.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QUuid>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace vexora;
using namespace vexora::bench;

namespace {

constexpr int chats = 200;
constexpr int heldMessages = 100'000;
constexpr int burstPackets = 10'000;
constexpr int rounds = 3;
constexpr int parseRepetitions = 5;
constexpr qint64 firstPin = 5000;
constexpr qint64 heldTimeBase = 1'700'000'000'000;
constexpr double frameMs = 1000.0 / 60.0;
// The most one TLS record carries, and what an MQTT PUBLISH adds to each packet (fixed header,
// topic, packet id) on the user's topic.
constexpr qsizetype tlsRecordBytes = 16 * 1024;
constexpr qsizetype publishOverheadBytes = 48;

qint64 pinOf(int chat)
{
    return firstPin + chat;
}

std::string heldText(int i)
{
    return "An older message number " + std::to_string(i) + " with some ordinary words in it";
}

// The registry as a session holds it after a while: every chat with its share of the history,
// written on the desktop (no phone uuid, the sender "You"), as earlier runs measured it.
void fillHistory()
{
    Conversation::clear();
    for (int i = 0; i < heldMessages; ++i) {
        const int chat = i % chats;
        const auto conversation
            = Conversation::findOrCreateContactBy(pinOf(chat), u"Contact %1"_qs.arg(chat), std::nullopt);
        auto message = Message::create(QString::fromStdString(heldText(i)), heldTimeBase + i);
        message->isReceived = (i % 3) != 0;
        conversation->addOrUpdateMessage(message);
    }
    Conversation::sortByRecent();
}

// The same history as the phone sends it: each message with the phone's uuid and a sender name.
void fillHistoryFromThePhone()
{
    Conversation::clear();
    for (int i = 0; i < heldMessages; ++i) {
        const int chat = i % chats;
        const auto conversation
            = Conversation::findOrCreateContactBy(pinOf(chat), u"Contact %1"_qs.arg(chat), std::nullopt);
        RichMessage rich;
        rich.set_globalid(newUuidHex().toStdString());
        rich.set_uuid(QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString());
        rich.set_text(heldText(i));
        rich.set_creationtime(static_cast<quint64>(heldTimeBase + i));
        rich.set_isreceived((i % 3) != 0);
        rich.set_sendername(rich.isreceived() ? "Contact " + std::to_string(chat) : "Me");
        conversation->addOrUpdateMessage(Message::fromRichProto(rich));
    }
    Conversation::sortByRecent();
}

// Bytes the heap has handed out, with malloc's own bookkeeping of each block.
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

double heapBytesPerMessage(const std::function<void()>& fill)
{
    Conversation::clear();
    const double before = heapBytes();
    fill();
    return (heapBytes() - before) / heldMessages;
}

// Packet `i` of a burst: a new received message in chat i % chats, newer than anything held,
// with the chat's unread count rising as its messages arrive.
QByteArray newMessagePacket(int round, int i)
{
    const int chat = i % chats;
    NewMessage command;
    command.set_conversationid(contactUid(static_cast<quint64>(pinOf(chat))).toStdString());
    command.set_isgroupmessage(false);
    command.set_unreadcount(i / chats + 1);
    ::Contact* contact = command.mutable_contact();
    contact->set_vxpin(static_cast<quint64>(pinOf(chat)));
    contact->set_name("Contact " + std::to_string(chat));
    RichMessage* rich = command.mutable_richmessage();
    rich->set_globalid("burst-" + std::to_string(round) + "-" + std::to_string(i));
    rich->set_text("A new message in the burst, number " + std::to_string(i));
    rich->set_creationtime(static_cast<quint64>(heldTimeBase + heldMessages + round * burstPackets + i));
    rich->set_isreceived(true);
    rich->set_status(1);
    rich->set_sendername("Contact " + std::to_string(chat));
    rich->set_uuid("uuid-" + std::to_string(round) + "-" + std::to_string(i));
    const std::string bytes = command.SerializeAsString();
    QByteArray packet = packet::builder();
    packet.append(static_cast<char>(packet::Incoming::NewMessage));
    packet.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return packet;
}

std::vector<QByteArray> burst(int round)
{
    std::vector<QByteArray> packets;
    packets.reserve(burstPackets);
    for (int i = 0; i < burstPackets; ++i) {
        packets.push_back(newMessagePacket(round, i));
    }
    return packets;
}

// The reference: the same packets' commands parsed, nothing else.
qint64 parseOnlyNs(const std::vector<QByteArray>& packets)
{
    const qsizetype header = packet::builder().size() + 1;
    qint64 best = std::numeric_limits<qint64>::max();
    for (int r = 0; r < parseRepetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        int parsed = 0;
        for (const QByteArray& packet : packets) {
            NewMessage command;
            parsed += command.ParseFromArray(packet.constData() + header, static_cast<int>(packet.size() - header)) ? 1
                                                                                                                    : 0;
        }
        best = std::min(best, timer.nsecsElapsed());
        if (parsed != burstPackets) {
            return -1;
        }
    }
    return best;
}

struct BurstRun {
    qint64 ns = 0;
    double stallMs = 0;
};

// The packets as turns of the event loop: each turn's packets as [first, end) into the burst.
using Turns = std::vector<std::pair<std::size_t, std::size_t>>;

Turns onePacketPerTurn(const std::vector<QByteArray>& packets)
{
    Turns turns;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        turns.emplace_back(i, i + 1);
    }
    return turns;
}

// As many packets per turn as one TLS record holds.
Turns recordsPerTurn(const std::vector<QByteArray>& packets)
{
    Turns turns;
    std::size_t first = 0;
    qsizetype bytes = 0;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        const qsizetype size = packets[i].size() + publishOverheadBytes;
        if (i > first && bytes + size > tlsRecordBytes) {
            turns.emplace_back(first, i);
            first = i;
            bytes = 0;
        }
        bytes += size;
    }
    turns.emplace_back(first, packets.size());
    return turns;
}

// Hands the packets to `handle` turn by turn and returns once the last packet's change streams
// have been delivered.
BurstRun runBurst(const std::vector<QByteArray>& packets, const Turns& turns, Scheduler& scheduler,
    const std::function<void(const QByteArray&)>& handle)
{
    QEventLoop loop;
    std::size_t next = 0;
    std::function<void()> feed = [&] {
        const auto [first, end] = turns[next++];
        for (std::size_t i = first; i < end; ++i) {
            handle(packets[i]);
        }
        if (next < turns.size()) {
            QMetaObject::invokeMethod(&loop, feed, Qt::QueuedConnection);
        } else {
            // Queued behind the last packet's change streams.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        }
    };
    BurstRun run;
    StallMeter stall(scheduler);
    QElapsedTimer timer;
    timer.start();
    QMetaObject::invokeMethod(&loop, feed, Qt::QueuedConnection);
    loop.exec();
    run.ns = timer.nsecsElapsed();
    run.stallMs = stall.longestMs();
    return run;
}

BurstRun handleBurst(
    MasterController& controller, const std::vector<QByteArray>& packets, const Turns& turns, Scheduler& scheduler)
{
    return runBurst(packets, turns, scheduler,
        [&controller](const QByteArray& packet) { controller.onReceive(MQTTMessage { packet }); });
}

// What the handling can never undercut here: one turn of the event loop per packet, with nothing
// handled in it.
qint64 emptyTurnsNs(const std::vector<QByteArray>& packets, Scheduler& scheduler)
{
    return runBurst(packets, onePacketPerTurn(packets), scheduler, [](const QByteArray&) {}).ns;
}

ConversationPtr openFirstChat(MasterController& controller)
{
    controller.currentConversation = Conversation::findByUID(contactUid(static_cast<quint64>(pinOf(0))));
    return controller.currentConversation;
}

// The models as the screen holds them: the chat list and chat 0 open.
struct Screen {
    explicit Screen(MasterController& session)
        : controller(session)
        , open(openFirstChat(session))
        , messages(open)
        , listRows(list.rowCount())
        , openRows(messages.rowCount())
    {
    }
    ~Screen() { controller.currentConversation.reset(); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    [[nodiscard]] bool reached() const
    {
        return list.rowCount() == listRows && messages.rowCount() == openRows + burstPackets / chats;
    }

    MasterController& controller;
    ConversationListModel list;
    ConversationPtr open;
    MessageListModel messages;
    int listRows;
    int openRows;
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
        if (type != QtInfoMsg && type != QtDebugMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
        }
    });
    ManualScheduler manual;
    QtScheduler scheduler;
    MasterController::install(std::make_unique<MasterController>(manual, MqttLinkFactory {}));
    MasterController& controller = MasterController::instance();

    // The first fill runs in a fresh process: its resident growth is what the held messages cost.
    resetPeakResident();
    const long emptyKib = statusKib(u"self"_qs, u"VmRSS"_qs);
    fillHistory();
    const double bytesPerMessage
        = static_cast<double>(statusKib(u"self"_qs, u"VmRSS"_qs) - emptyKib) * 1024.0 / heldMessages;

    struct Best {
        qint64 ns = std::numeric_limits<qint64>::max();
        void take(qint64 candidate) { ns = std::min(ns, candidate); }
    };
    Best handledInRecords;
    Best handledOnePerTurn;
    Best coreInRecords;
    Best parse;
    Best emptyTurns;
    double stallMs = 0;
    std::size_t turnsInRecords = 0;
    int burstNumber = 0;
    for (int round = 0; round < rounds; ++round) {
        // The core alone: nobody listens to the change streams.
        fillHistory();
        const std::vector<QByteArray> corePackets = burst(burstNumber++);
        coreInRecords.take(handleBurst(controller, corePackets, recordsPerTurn(corePackets), scheduler).ns);

        for (const bool inRecords : { true, false }) {
            fillHistory();
            Screen screen(controller);
            const std::vector<QByteArray> packets = burst(burstNumber++);
            const qint64 parseNs = parseOnlyNs(packets);
            emptyTurns.take(emptyTurnsNs(packets, scheduler));
            const Turns turns = inRecords ? recordsPerTurn(packets) : onePacketPerTurn(packets);
            const BurstRun run = handleBurst(controller, packets, turns, scheduler);
            if (parseNs < 0 || !screen.reached()) {
                std::fprintf(stderr, "the burst did not reach the models (list %d rows, open chat %d rows)\n",
                    screen.list.rowCount(), screen.messages.rowCount());
                return 1;
            }
            parse.take(parseNs);
            (inRecords ? handledInRecords : handledOnePerTurn).take(run.ns);
            stallMs = std::max(stallMs, run.stallMs);
            turnsInRecords = inRecords ? turns.size() : turnsInRecords;
        }
    }
    const double heapPerMessage = heapBytesPerMessage(fillHistory);
    const double heapPerPhoneMessage = heapBytesPerMessage(fillHistoryFromThePhone);
    Conversation::clear();

    const auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
    const auto row = [&](const char* what, qint64 ns) {
        std::printf("  %-78s %8.1f ms  %6.2f us/packet\n", what, ms(ns), ms(ns) * 1000.0 / burstPackets);
    };
    const qint64 floorNs = parse.ns + emptyTurns.ns;
    std::printf("burst of %d NewMessage packets over %d chats into %d held messages, best of %d rounds\n", burstPackets,
        chats, heldMessages, rounds);
    std::printf("  (a TLS record's worth of packets per turn: %zu turns, %.1f packets each)\n", turnsInRecords,
        static_cast<double>(burstPackets) / static_cast<double>(turnsInRecords));
    row("handled, a TLS record's packets per turn (list and open chat models attached)", handledInRecords.ns);
    row("handled, one packet per turn (list and open chat models attached)", handledOnePerTurn.ns);
    row("the core alone, a TLS record's packets per turn (no model attached)", coreInRecords.ns);
    row("reference: protobuf parse of the same packets alone", parse.ns);
    row("reference: one empty turn of the event loop per packet, nothing handled", emptyTurns.ns);
    std::printf("  floor = parse + one empty turn per packet  %.1f ms\n", ms(floorNs));
    std::printf("  handling / floor: a record per turn %.2f  (goal <= 2.00); one packet per turn %.2f\n",
        ms(handledInRecords.ns) / ms(floorNs), ms(handledOnePerTurn.ns) / ms(floorNs));
    std::printf("  handling / parse: a record per turn %.2f; one packet per turn %.2f; empty turns / parse %.2f\n",
        ms(handledInRecords.ns) / ms(parse.ns), ms(handledOnePerTurn.ns) / ms(parse.ns),
        ms(emptyTurns.ns) / ms(parse.ns));
    std::printf("  longest event-loop stall during the burst  %.1f ms  (goal <= %.1f ms)\n", stallMs, frameMs);
    std::printf("  memory per held message  %.0f bytes (resident growth of the first fill, over %d messages; goal <= "
                "400)\n",
        bytesPerMessage, heldMessages);
    std::printf("  heap per held message: written on the desktop %.0f bytes, from the phone (uuid, sender name) %.0f "
                "bytes\n",
        heapPerMessage, heapPerPhoneMessage);
    return 0;
}
