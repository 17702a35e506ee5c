// One start of the application for bench_shell_startup: the bare Qt Quick window (--bare, or
// --bare-text with one line of text), or the application's shell holding a large conversation list. Prints
// "first-frame", then "rss <kB>" once the content is on screen, then quits. With
// VEXORA_STARTUP_PHASES set it also writes, on stderr, the milliseconds since main() at which each
// phase of the start ended and the resident memory then, for finding where time and memory go.
#include "model/conversation.h"
#include "platform/app_setup.h"
#include "session/master_controller.h"
#include "shell/shell_services.h"
#include "util/clock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

using namespace vexora;

namespace {

constexpr int conversationCount = 1000;
constexpr int messagesPerConversation = 50;

QString residentKb()
{
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly)) {
        return u"0"_qs;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return QString::fromLatin1(line.mid(6).trimmed().split(' ').first());
        }
    }
    return u"0"_qs;
}

void say(const QString& line)
{
    std::printf("%s\n", line.toLatin1().constData());
    std::fflush(stdout);
}

QElapsedTimer& sinceMain()
{
    static QElapsedTimer clock;
    return clock;
}

void phaseEnded(const char* phase)
{
    static const bool wanted = qEnvironmentVariableIsSet("VEXORA_STARTUP_PHASES");
    if (wanted) {
        std::fprintf(stderr, "%7.1f %s (resident %s kB)\n", static_cast<double>(sinceMain().nsecsElapsed()) / 1e6,
            phase, residentKb().toLatin1().constData());
    }
}

void fillRegistry(qint64 nowMs)
{
    for (int c = 0; c < conversationCount; ++c) {
        const ConversationPtr conversation
            = Conversation::findOrCreateContactBy(1000 + c, u"Contact %1"_qs.arg(c), std::nullopt);
        for (int m = 0; m < messagesPerConversation; ++m) {
            auto message = Message::create(u"Message %1 of a conversation, long enough to look real"_qs.arg(m),
                nowMs - (conversationCount - c) * 60'000LL + m);
            message->isReceived = m % 2 == 0;
            conversation->addOrUpdateMessage(message);
        }
        conversation->unreadCount = c % 3;
    }
    Conversation::sortByRecent();
}

const QQuickItem* findItem(const QQuickItem* item, const QString& name)
{
    if (item->objectName() == name) {
        return item;
    }
    for (const QQuickItem* child : item->childItems()) {
        if (const QQuickItem* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

int main(int argc, char* argv[])
{
    sinceMain().start();
    QGuiApplication app(argc, argv);
    phaseEnded("application");
    QQuickStyle::setStyle(u"Basic"_qs);
    const bool bareText = app.arguments().contains(u"--bare-text"_qs);
    const bool bare = bareText || app.arguments().contains(u"--bare"_qs);

    QtScheduler scheduler;
    QQmlApplicationEngine engine;
    if (bare) {
        // The empty window, or one that draws a line of text (the first text loads the fonts).
        engine.loadData(QByteArray("import QtQuick\nimport QtQuick.Controls.Basic\n"
                                   "ApplicationWindow { width: 1000; height: 700; visible: true; color: \"white\"\n")
            + (bareText ? "Text { anchors.centerIn: parent; text: \"Vexora Desktop\"; font.pixelSize: 36 }\n" : "")
            + "}");
    } else {
        installFonts();
        phaseEnded("fonts");
        MasterController::install(std::make_unique<MasterController>(scheduler, MqttLinkFactory {}));
        ShellServices::install(std::make_unique<ShellServices>(
            scheduler, [] {}, [](const QUrl&) { return false; }));
        restrictNetworkAccess(engine);
        registerImageProviders(engine);
        engine.load(QUrl(u"qrc:/qt/qml/Vexora/Ui/qml/Main.qml"_qs));
    }
    phaseEnded("qml-created");
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        return 1;
    }
    bool firstFrame = true;
    bool contentShown = bare;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [&] {
        if (firstFrame) {
            firstFrame = false;
            say(u"first-frame"_qs);
            phaseEnded("first-frame");
            if (!bare) {
                // The phone's data arrives after start-up; then the shell shows the list.
                fillRegistry(scheduler.nowMs());
                phaseEnded("data-filled");
                MasterController& session = MasterController::instance();
                session.awaitingInitialData = false;
                session.onMQTTSuccessFullyConnected();
            }
        }
        if (contentShown) {
            phaseEnded("list-frame");
            say(u"content "_qs + residentKb());
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        }
    });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        const QQuickItem* list = findItem(window->contentItem(), u"conversationList"_qs);
        if (list && list->property("count").toInt() == conversationCount) {
            poll.stop();
            phaseEnded("list-created");
            contentShown = true;
            window->update();
        }
    });
    if (!bare) {
        poll.start(5);
    }
    if (!bare) {
        window->show();
    }
    const int status = QGuiApplication::exec();
    MasterController::install(nullptr);
    ShellServices::install(nullptr);
    return status;
}
