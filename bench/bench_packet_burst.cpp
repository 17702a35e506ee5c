// A burst of NewMessage packets over many chats into a model that already holds many messages,
// with the conversation list model and one open conversation's message list model attached as
// the screen holds them (the models alone, no view). Each packet is handled in its own turn of
// the event loop, as the link hands them over, and the queued change streams run between them.
// Reference in the same run: the protobuf parse of the same packets alone. Also prints the longest
// stall of the event loop during the burst and the memory each held message costs.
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

qint64 pinOf(int chat)
{
    return firstPin + chat;
}

std::string heldText(int i)
{
    return "An older message number " + std::to_string(i) + " with some ordinary words in it";
}

// The registry as a session holds it after a while: every chat with its share of the history.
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

// Hands the packets to `handle` one per turn of the event loop and returns once the last packet's
// change streams have been delivered.
BurstRun runBurst(
    const std::vector<QByteArray>& packets, Scheduler& scheduler, const std::function<void(const QByteArray&)>& handle)
{
    QEventLoop loop;
    std::size_t next = 0;
    std::function<void()> feed = [&] {
        handle(packets[next++]);
        if (next < packets.size()) {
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

BurstRun handleBurst(MasterController& controller, const std::vector<QByteArray>& packets, Scheduler& scheduler)
{
    return runBurst(
        packets, scheduler, [&controller](const QByteArray& packet) { controller.onReceive(MQTTMessage { packet }); });
}

// What the handling can never undercut here: one turn of the event loop per packet, with nothing
// handled in it.
qint64 emptyTurnsNs(const std::vector<QByteArray>& packets, Scheduler& scheduler)
{
    return runBurst(packets, scheduler, [](const QByteArray&) {}).ns;
}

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

    qint64 bestHandleNs = std::numeric_limits<qint64>::max();
    qint64 bestCoreNs = std::numeric_limits<qint64>::max();
    qint64 bestParseNs = std::numeric_limits<qint64>::max();
    qint64 bestTurnsNs = std::numeric_limits<qint64>::max();
    double stallMs = 0;
    for (int round = 0; round < rounds; ++round) {
        // The core alone: nobody listens to the change streams.
        fillHistory();
        const std::vector<QByteArray> corePackets = burst(2 * round);
        bestCoreNs = std::min(bestCoreNs, handleBurst(controller, corePackets, scheduler).ns);

        fillHistory();
        ConversationListModel list;
        const ConversationPtr open = Conversation::findByUID(contactUid(static_cast<quint64>(pinOf(0))));
        controller.currentConversation = open;
        MessageListModel messages(open);
        const int listRows = list.rowCount();
        const int openRows = messages.rowCount();

        const std::vector<QByteArray> packets = burst(2 * round + 1);
        const qint64 parseNs = parseOnlyNs(packets);
        bestTurnsNs = std::min(bestTurnsNs, emptyTurnsNs(packets, scheduler));
        const BurstRun run = handleBurst(controller, packets, scheduler);
        if (parseNs < 0 || list.rowCount() != listRows || messages.rowCount() != openRows + burstPackets / chats) {
            std::fprintf(stderr, "the burst did not reach the models (list %d rows, open chat %d rows)\n",
                list.rowCount(), messages.rowCount());
            return 1;
        }
        bestParseNs = std::min(bestParseNs, parseNs);
        bestHandleNs = std::min(bestHandleNs, run.ns);
        stallMs = std::max(stallMs, run.stallMs);
        controller.currentConversation.reset();
    }
    Conversation::clear();

    const auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
    std::printf("burst of %d NewMessage packets over %d chats into %d held messages, best of %d rounds\n", burstPackets,
        chats, heldMessages, rounds);
    std::printf("  handled (conversation list model and one open message list model attached)  %8.1f ms  "
                "%6.2f us/packet\n",
        ms(bestHandleNs), ms(bestHandleNs) * 1000.0 / burstPackets);
    std::printf("  reference: protobuf parse of the same packets alone                          %8.1f ms  "
                "%6.2f us/packet\n",
        ms(bestParseNs), ms(bestParseNs) * 1000.0 / burstPackets);
    std::printf("  the same burst handled by the core alone (no model attached)                 %8.1f ms  "
                "%6.2f us/packet\n",
        ms(bestCoreNs), ms(bestCoreNs) * 1000.0 / burstPackets);
    std::printf("  one empty turn of the event loop per packet, nothing handled                  %8.1f ms  "
                "%6.2f us/packet\n",
        ms(bestTurnsNs), ms(bestTurnsNs) * 1000.0 / burstPackets);
    std::printf("  handling / parse  %.2f  (goal <= 3.00); core alone / parse  %.2f; empty turns / parse  %.2f\n",
        ms(bestHandleNs) / ms(bestParseNs), ms(bestCoreNs) / ms(bestParseNs), ms(bestTurnsNs) / ms(bestParseNs));
    std::printf("  longest event-loop stall during the burst  %.1f ms  (goal <= %.1f ms)\n", stallMs, frameMs);
    std::printf("  memory per held message  %.0f bytes (resident growth of the first fill, over %d messages)\n",
        bytesPerMessage, heldMessages);
    return 0;
}
