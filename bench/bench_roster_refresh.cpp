// A roster refresh must cost time in proportion to the roster, not to the messages held.
// Times the same roster packet against a registry holding few and many messages, in one run,
// and prints the ratio (about 1 when look-ups are indexed).
#include "model/conversation.h"
#include "proto/command.pb.h"
#include "session/master_controller.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>

using namespace vexora;

namespace {

constexpr int rosterContacts = 200;
constexpr int messagesPerRosterContact = 3;
constexpr int repetitions = 30;

QByteArray rosterPacket()
{
    ContactsList roster;
    for (int c = 0; c < rosterContacts; ++c) {
        ::Contact* contact = roster.add_contacts();
        contact->set_vxpin(static_cast<quint64>(1000 + c));
        contact->set_name("Contact " + std::to_string(c));
        contact->set_hasconversation(true);
        contact->set_unreadcount(2);
        for (int m = 0; m < messagesPerRosterContact; ++m) {
            RichMessage* message = contact->add_richmessages();
            message->set_globalid("r" + std::to_string(c) + "-" + std::to_string(m));
            message->set_creationtime(static_cast<quint64>(2'000'000'000'000 + m));
            message->set_text("latest");
        }
    }
    const std::string bytes = roster.SerializeAsString();
    return QByteArrayLiteral("\x06\x01\x02") + QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Fills the registry so that it holds `heldMessages` older messages spread over the roster's chats.
void fillHistory(int heldMessages)
{
    Conversation::clear();
    for (int i = 0; i < heldMessages; ++i) {
        const auto conversation = Conversation::findOrCreateContactBy(1000 + (i % rosterContacts), u"x"_qs, {});
        auto message = Message::create(u"old"_qs, 1'000'000 + i);
        conversation->addOrUpdateMessage(message);
    }
}

double bestRefreshMs(MasterController& controller, const QByteArray& packet, int heldMessages)
{
    fillHistory(heldMessages);
    controller.onReceive(MQTTMessage { packet }); // first time adds the roster's messages
    double best = 1e300;
    for (int r = 0; r < repetitions; ++r) {
        QElapsedTimer timer;
        timer.start();
        controller.onReceive(MQTTMessage { packet });
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    qSetMessagePattern(QString());
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {}); // logs off
    ManualScheduler clock;
    MasterController::install(std::make_unique<MasterController>(clock, MqttLinkFactory {}));
    MasterController& controller = MasterController::instance();
    const QByteArray packet = rosterPacket();

    const double few = bestRefreshMs(controller, packet, 1'000);
    const double many = bestRefreshMs(controller, packet, 100'000);
    std::printf("roster of %d chats x %d messages, best of %d refreshes\n", rosterContacts, messagesPerRosterContact,
        repetitions);
    std::printf("1,000 held: %.3f ms   100,000 held: %.3f ms   ratio %.2f\n", few, many, many / few);
    MasterController::install(nullptr);
    Conversation::clear();
    return 0;
}
