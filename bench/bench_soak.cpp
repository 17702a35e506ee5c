// Long run of the client's core (controller, link, packet processor, model, delivery) against
// phone-sim over its mosquitto broker with TLS. The phone writes 10 messages a second over 50
// chats, the desktop sends one every 5 s, the broker restarts every 5 minutes (in a run shorter
// than 15 minutes every third of the run, at most once a minute) and the controller's own timer
// asks for the roster every 30 s.
//
// Prints RSS and heap every minute and their slope over the last 40 minutes (2 for a run under
// 50 minutes), open descriptors before and after, and checks every message by its globalID:
// each phone message held once in its chat, each desktop message echoed and held once. Exits
// non-zero when a message is lost, duplicated or not echoed, a descriptor leaks, or the link
// does not come back after a restart; the slope is reported only.
//
// Duration in minutes: the first argument, else VEXORA_SOAK_MINUTES, else 3.
#include "bench_measure.h"
#include "model/conversation.h"
#include "pairing/qr_manager.h"
#include "session/master_controller.h"
#include "session/mqtt_manager.h"
#include "support/phone_sim.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QSet>
#include <QSslCertificate>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vexora;

namespace {

constexpr int phoneRatePerSecond = 10;
constexpr int loadChats = 50;
constexpr qint64 firstLoadPin = 2000001; // phone-sim's "Load 01"
constexpr qint64 desktopEveryMs = 5'000;
constexpr qint64 minuteMs = 60'000;
constexpr int longSlopeMinutes = 40;
constexpr int shortSlopeMinutes = 2;
constexpr int inFlightMs = 1'500; // a phone message published this long ago has landed

int minutesToRun(int argc, char** argv)
{
    QByteArray text = argc > 1 ? QByteArray(argv[1]) : qgetenv("VEXORA_SOAK_MINUTES");
    const int minutes = text.isEmpty() ? 3 : text.toInt();
    return minutes > 0 ? minutes : 3;
}

qint64 restartEveryMs(int minutes)
{
    constexpr int fullRunRestartMinutes = 5;
    return minutes >= 15 ? fullRunRestartMinutes * minuteMs : std::max<qint64>(minuteMs, minutes * minuteMs / 3);
}

qsizetype openDescriptors()
{
    return QDir(u"/proc/self/fd"_qs).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

long heapInUseKiB()
{
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

QString loadUid(int chat)
{
    return QString::number(firstLoadPin + chat).rightJustified(10, u'0');
}

void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        spin(20);
    }
    return true;
}

// The client logs a line for every packet; a long run keeps only the counts that matter.
struct LogTally {
    static inline int rosters = 0;
    static inline int dropped = 0;
    static inline int sendAttempts = 0;
    static void handler(QtMsgType, const QMessageLogContext&, const QString& line)
    {
        if (line == u"Contact List Received"_qs) {
            ++rosters;
        } else if (line == u"Message sending: Repeated attempt"_qs) {
            ++sendAttempts;
        } else if (line.startsWith(u"Dropped a packet"_qs)) {
            ++dropped;
            std::printf("client: %s\n", qPrintable(line));
        }
    }
};

struct Sample {
    double minute = 0;
    long rssKiB = 0;
    long heapKiB = 0;
    long held = 0;
};

// Least-squares slope of `value` per minute over the samples from minute `from` to `till`.
double slopePerMinute(const std::vector<Sample>& samples, double from, double till, long Sample::*value)
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const Sample& s : samples) {
        if (s.minute >= from && s.minute <= till) {
            const auto y = static_cast<double>(s.*value);
            n += 1;
            sx += s.minute;
            sy += y;
            sxx += s.minute * s.minute;
            sxy += s.minute * y;
        }
    }
    const double denominator = n * sxx - sx * sx;
    return n < 2 || denominator == 0 ? 0 : (n * sxy - sx * sy) / denominator;
}

qsizetype messagesHeld()
{
    qsizetype held = 0;
    for (const ConversationPtr& conversation : Conversation::all()) {
        held += conversation->messageCount();
    }
    return held;
}

// How often each globalID appears in the model; a conversation counted once even when two
// look-ups find it.
QHash<QString, int> globalIdCounts()
{
    QSet<const Conversation*> seen;
    QList<ConversationPtr> conversations = Conversation::all();
    for (int chat = 0; chat < loadChats; ++chat) {
        if (ConversationPtr conversation = Conversation::findByUID(loadUid(chat))) {
            conversations.append(conversation);
        }
    }
    QHash<QString, int> counts;
    for (const ConversationPtr& conversation : conversations) {
        if (seen.contains(conversation.get())) {
            continue;
        }
        seen.insert(conversation.get());
        for (const MessagePtr& message : conversation->messages()) {
            if (!message->isStatus) {
                ++counts[message->globalID()];
            }
        }
    }
    return counts;
}

class Soak {
public:
    Soak(test::PhoneSim& sim, int minutes)
        : sim_(sim)
        , minutes_(minutes)
        , restartEveryMs_(restartEveryMs(minutes))
    {
    }
    ~Soak() { logout(); }

    bool pair();
    void run();
    int finish();

private:
    struct Tally {
        int phoneSent = 0;
        int phoneCounted = 0;
        int lost = 0;
        int duplicated = 0;
        int desktopEchoed = 0;
        int desktopMissing = 0;
    };

    Tally checkMessages();
    QJsonObject command(const QString& name, QJsonObject fields = {}, int timeoutMs = 30'000);
    void sendFromDesktop();
    void restartBroker();
    void sample();
    void tallyPhoneEvents();
    void reportGrowth() const;
    void logout();

    test::PhoneSim& sim_;
    const int minutes_;
    const qint64 restartEveryMs_;
    QtScheduler clock_;
    MasterController* controller_ = nullptr;
    std::unique_ptr<QrManager> pairing_;
    int lifecycle_ = -1;
    int disconnects_ = 0;
    int readies_ = 0;
    QElapsedTimer elapsed_;
    std::vector<Sample> samples_;
    QList<MessagePtr> desktopMessages_;
    QSet<QString> echoed_;
    int desktopPackets_ = 0;
    int restarts_ = 0;
    int failedRestarts_ = 0;
    qsizetype fdsBeforePairing_ = 0;
    qsizetype fdsBefore_ = 0;
};

QJsonObject Soak::command(const QString& name, QJsonObject fields, int timeoutMs)
{
    fields.insert(u"cmd"_qs, name);
    return sim_.command(fields, timeoutMs);
}

bool Soak::pair()
{
    fdsBeforePairing_ = openDescriptors();
    auto owned = std::make_unique<MasterController>(clock_, makeMosquittoLinkFactory());
    controller_ = owned.get();
    MasterController::install(std::move(owned));
    Conversation::clear();
    QObject::connect(controller_, &MasterController::lifeCycleStream, controller_, [this](int value) {
        lifecycle_ = value;
        disconnects_ += value == MasterController::Disconnected ? 1 : 0;
        readies_ += value == MasterController::Ready ? 1 : 0;
    });
    pairing_ = std::make_unique<QrManager>(
        *controller_, clock_, QUrl(sim_.pairingUrl()), QSslCertificate::fromPath(sim_.caPath()));
    pairing_->getQR();
    if (!waitUntil([this] { return lifecycle_ == MasterController::QRReceived; }, 90'000)) {
        return false;
    }
    command(u"accept"_qs);
    return waitUntil([this] { return readies_ > 0; }, 90'000);
}

void Soak::run()
{
    command(
        u"load"_qs, { { u"action"_qs, u"start"_qs }, { u"rate"_qs, phoneRatePerSecond }, { u"chats"_qs, loadChats } });
    elapsed_.start();
    spin(2'000);
    fdsBefore_ = openDescriptors();
    sample();
    const qint64 endMs = minutes_ * minuteMs;
    qint64 nextDesktop = desktopEveryMs;
    qint64 nextRestart = restartEveryMs_;
    qint64 nextSample = minuteMs;
    while (elapsed_.elapsed() < endMs) {
        spin(50);
        const qint64 now = elapsed_.elapsed();
        if (now >= nextDesktop) {
            sendFromDesktop();
            nextDesktop += desktopEveryMs;
        }
        if (now >= nextRestart && now + restartEveryMs_ / 2 < endMs) {
            // Sent now, its first publish falls into the outage and only the back-off carries it.
            sendFromDesktop();
            nextDesktop = now + desktopEveryMs;
            restartBroker();
            nextRestart += restartEveryMs_;
        }
        if (now >= nextSample) {
            sample();
            nextSample += minuteMs;
        }
    }
}

void Soak::sendFromDesktop()
{
    const ConversationPtr chat
        = Conversation::findByUID(loadUid(static_cast<int>(desktopMessages_.size()) % loadChats));
    if (!chat) {
        std::printf("desktop: chat %s not in the model yet, nothing sent\n",
            qPrintable(loadUid(static_cast<int>(desktopMessages_.size()) % loadChats)));
        return;
    }
    const QString text = u"desktop %1"_qs.arg(desktopMessages_.size() + 1);
    chat->sendTextMessage(text);
    for (const MessagePtr& message : chat->messages()) {
        if (message->text() == text) {
            desktopMessages_.append(message);
            return;
        }
    }
}

// The phone holds its load while the broker is away: the desktop's session is clean, so what is
// published into the outage is gone by design (the roster brings back only each chat's newest).
void Soak::restartBroker()
{
    command(u"load"_qs, { { u"action"_qs, u"pause"_qs } });
    spin(inFlightMs);
    const int disconnects = disconnects_;
    const int readies = readies_;
    const qsizetype from = sim_.events().size();
    QElapsedTimer outage;
    outage.start();
    command(u"broker"_qs, { { u"action"_qs, u"restart"_qs } });
    const bool desktopBack = waitUntil([&] { return disconnects_ > disconnects && readies_ > readies; }, 60'000);
    const bool phoneBack = sim_.waitForEvent(
        [](const QJsonObject& event) {
            return event.value(u"event"_qs) == u"phone-connected"_qs && event.value(u"subscribed"_qs).toBool();
        },
        30'000, from);
    ++restarts_;
    failedRestarts_ += desktopBack && phoneBack ? 0 : 1;
    std::printf("broker restart %d at %.1f min: desktop %s after %lld ms, phone %s\n", restarts_,
        static_cast<double>(elapsed_.elapsed()) / minuteMs, desktopBack ? "back" : "NOT back",
        static_cast<long long>(outage.elapsed()), phoneBack ? "back" : "NOT back");
    command(u"load"_qs, { { u"action"_qs, u"resume"_qs } });
}

void Soak::sample()
{
    tallyPhoneEvents();
    sim_.forgetEvents();
    Sample s;
    s.minute = static_cast<double>(elapsed_.elapsed()) / minuteMs;
    s.rssKiB = bench::statusKib(u"self"_qs, u"VmRSS"_qs);
    s.heapKiB = heapInUseKiB();
    s.held = static_cast<long>(messagesHeld());
    samples_.push_back(s);
    std::printf("minute %5.1f  RSS %7ld KiB  heap %7ld KiB  messages held %6lld  fds %lld  rosters %d\n", s.minute,
        s.rssKiB, s.heapKiB, static_cast<long long>(s.held), static_cast<long long>(openDescriptors()),
        LogTally::rosters);
    std::fflush(stdout);
}

void Soak::tallyPhoneEvents()
{
    for (const QJsonObject& event : sim_.events()) {
        if (event.value(u"event"_qs) == u"echo"_qs) {
            echoed_.insert(event.value(u"globalID"_qs).toString());
        } else if (event.value(u"event"_qs) == u"request"_qs && event.value(u"command"_qs) == u"NewMessage"_qs) {
            ++desktopPackets_;
        }
    }
}

int Soak::finish()
{
    command(u"load"_qs, { { u"action"_qs, u"pause"_qs } });
    const auto settled = [this] {
        for (const MessagePtr& message : desktopMessages_) {
            if (message->isPending && !message->isFailed) {
                return false;
            }
        }
        return true;
    };
    waitUntil(settled, 60'000);
    spin(inFlightMs);
    sample();
    const qsizetype fdsAfter = openDescriptors();
    const Tally tally = checkMessages();

    reportGrowth();
    std::printf("file descriptors             before %lld  after %lld\n", static_cast<long long>(fdsBefore_),
        static_cast<long long>(fdsAfter));
    std::printf("phone messages               sent %d  lost %d  (phone-sim counted %d)\n", tally.phoneSent, tally.lost,
        tally.phoneCounted);
    std::printf("desktop messages             sent %lld  echoed %d  missing or not once in the model %d  "
                "(%d send attempts, %d reached the phone)\n",
        static_cast<long long>(desktopMessages_.size()), tally.desktopEchoed, tally.desktopMissing,
        LogTally::sendAttempts, desktopPackets_);
    std::printf("duplicated in the model      %d\n", tally.duplicated);
    std::printf("rosters received             %d   packets dropped %d\n", LogTally::rosters, LogTally::dropped);

    const qsizetype desktopSent = desktopMessages_.size();
    logout();
    std::printf("after logout                 heap %ld KiB (at the start %ld)  fds %lld (before pairing %lld)\n",
        heapInUseKiB(), samples_.front().heapKiB, static_cast<long long>(openDescriptors()),
        static_cast<long long>(fdsBeforePairing_));

    const bool failed = tally.lost > 0 || tally.duplicated > 0 || tally.desktopMissing > 0
        || tally.desktopEchoed < desktopSent || fdsAfter > fdsBefore_ || failedRestarts_ > 0
        || tally.phoneSent != tally.phoneCounted || tally.phoneSent == 0;
    std::printf("%s\n", failed ? "FAILED" : "passed");
    return failed ? 1 : 0;
}

// Every globalID phone-sim sent against the model. The look-up tables die here, and the long
// report line is forgotten, so the heap after logout counts none of them.
Soak::Tally Soak::checkMessages()
{
    const QJsonObject report = command(u"load"_qs, { { u"action"_qs, u"report"_qs } }, 120'000);
    tallyPhoneEvents();
    sim_.forgetEvents();

    Tally tally;
    tally.phoneCounted = report.value(u"sent"_qs).toInt();
    const QHash<QString, int> counts = globalIdCounts();
    const QJsonObject sent = report.value(u"conversations"_qs).toObject();
    for (auto chat = sent.begin(); chat != sent.end(); ++chat) {
        const ConversationPtr conversation = Conversation::findByUID(chat.key());
        for (const QJsonValue& id : chat.value().toArray()) {
            ++tally.phoneSent;
            const MessagePtr held = conversation ? conversation->findMessageByGlobalID(id.toString()) : nullptr;
            tally.lost += held ? 0 : 1;
        }
    }
    for (const int count : counts) {
        tally.duplicated += count > 1 ? count - 1 : 0;
    }
    for (const MessagePtr& message : desktopMessages_) {
        const bool settledByEcho = !message->isPending && !message->isFailed && echoed_.contains(message->globalID());
        tally.desktopEchoed += settledByEcho ? 1 : 0;
        tally.desktopMissing += counts.value(message->globalID()) == 1 ? 0 : 1;
    }
    return tally;
}

// The model keeps every message until logout, so the heap grows with the messages held. The
// cost of a held message is taken from the samples before the slope's window; what the window
// grows beyond that many messages is growth of something else.
void Soak::reportGrowth() const
{
    const double till = samples_.back().minute + 0.01;
    const double from = till - (minutes_ >= 50 ? longSlopeMinutes : shortSlopeMinutes) - 0.02;
    std::printf("duration                     %d min, broker restarted %d times (every %lld s)\n", minutes_, restarts_,
        static_cast<long long>(restartEveryMs_ / 1000));
    const double rssSlope = slopePerMinute(samples_, from, till, &Sample::rssKiB);
    const double heapSlope = slopePerMinute(samples_, from, till, &Sample::heapKiB);
    const double heldSlope = slopePerMinute(samples_, from, till, &Sample::held);
    std::printf("slopes from minute %.0f on     RSS %.1f KiB/min (goal under 1 once warm)  heap %.1f KiB/min  "
                "messages held %.0f/min\n",
        from, rssSlope, heapSlope, heldSlope);
    const Sample& first = samples_.front();
    const auto warm
        = std::find_if(samples_.rbegin(), samples_.rend(), [&](const Sample& s) { return s.minute < from; });
    if (warm == samples_.rend() || warm->held <= first.held || &*warm == &first) {
        return;
    }
    const double perMessageKiB
        = static_cast<double>(warm->heapKiB - first.heapKiB) / static_cast<double>(warm->held - first.held);
    std::printf("heap per message held        %.0f bytes (minutes 0 to %.0f)\n", perMessageKiB * 1024, warm->minute);
    std::printf("heap slope beyond messages   %.1f KiB/min\n", heapSlope - heldSlope * perMessageKiB);
}

void Soak::logout()
{
    if (!controller_) {
        return;
    }
    pairing_.reset();
    controller_->closeConnection();
    desktopMessages_.clear();
    echoed_.clear();
    Conversation::clear();
    MasterController::install(nullptr);
    controller_ = nullptr;
    spin(200);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int minutes = minutesToRun(argc, argv);
    qInstallMessageHandler(LogTally::handler);
    std::printf("soak of %d min: the phone writes %d messages/s over %d chats, the desktop one every %lld s\n", minutes,
        phoneRatePerSecond, loadChats, static_cast<long long>(desktopEveryMs / 1000));
    test::PhoneSim sim;
    Soak soak(sim, minutes);
    if (!soak.pair()) {
        std::printf("FAILED: no pairing with phone-sim\n");
        return 1;
    }
    soak.run();
    return soak.finish();
}
