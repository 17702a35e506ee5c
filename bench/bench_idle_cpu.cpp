// The processor time an idle window costs: a chat open with the caret in the composer and nobody
// typing, against the same program showing a static window, each for the same span (60 s unless
// given), software renderer, offscreen or (with --x11) on the X server of DISPLAY. The chat is
// measured twice: with a caret that blinks all along, and as the program runs it, blinking for ten
// seconds after the last input, then resting. Then the chat under a stream of 10 messages a second
// from the phone, shown and hidden (as when closed to the tray): frames drawn and processor time,
// and whether the list holds every message once the window shows again.
#include "conversation_scene.h"
#include "model/conversation.h"
#include "platform/app_setup.h"
#include "platform/caret_rest.h"
#include "proto/command.pb.h"
#include "session/master_controller.h"
#include "session/packet.h"
#include "util/clock.h"
#include "util/ids.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <sys/resource.h>

#include <cstdio>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(Vexora_UiPlugin)

using namespace vexora;

namespace {

double processCpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

ConversationPtr fillConversation(qint64 nowMs)
{
    const ConversationPtr conversation = Conversation::findOrCreateContactBy(4711, u"Ann Fischer"_qs, std::nullopt);
    const QStringList texts { u"Are you at your desk?"_qs, u"See you tomorrow \U0001F44B"_qs,
        u"Look at https://example.org/page?id=42 before the meeting"_qs };
    for (int i = 0; i < 60; ++i) {
        auto message = Message::create(texts.at(i % texts.size()), nowMs - (60 - i) * 60'000LL);
        message->isReceived = i % 2 == 0;
        message->status = message->isReceived ? 0 : 9;
        conversation->addOrUpdateMessage(message);
    }
    return conversation;
}

QByteArray staticScene()
{
    return R"(
import QtQuick
Window {
    width: 650; height: 700
    Text { anchors.centerIn: parent; text: "Nothing moves here" }
}
)";
}

QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

void settle(int ms)
{
    QElapsedTimer settling;
    for (settling.start(); settling.elapsed() < ms;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

std::unique_ptr<QQuickWindow> showScene(QQmlEngine& engine, const QByteArray& qml, const QVariantMap& properties)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QQuickWindow> window(
        qobject_cast<QQuickWindow*>(component.createWithInitialProperties(properties)));
    if (!window) {
        std::printf("could not build the scene: %s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    window->show();
    settle(2000);
    if (QQuickItem* composer = findItem(window->contentItem(), u"composerField"_qs)) {
        composer->forceActiveFocus();
    }
    return window;
}

// The share of a core the process used over `seconds` of the event loop.
double cpuShareOver(int seconds)
{
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    return (processCpuSeconds() - cpuBefore) / (static_cast<double>(wall.elapsed()) / 1000.0);
}

double cpuShareOf(QQmlEngine& engine, const QByteArray& qml, const QVariantMap& properties, int seconds)
{
    const std::unique_ptr<QQuickWindow> window = showScene(engine, qml, properties);
    return window ? cpuShareOver(seconds) : -1;
}

// A new message in the chat as the phone sends it.
QByteArray newMessagePacket(const Conversation& conversation, int number, qint64 nowMs)
{
    NewMessage command;
    command.set_conversationid(conversation.uid.toStdString());
    ::Contact* contact = command.mutable_contact();
    contact->set_vxpin(static_cast<quint64>(conversation.vxPin.value_or(0)));
    contact->set_name(conversation.name.toStdString());
    RichMessage* rich = command.mutable_richmessage();
    rich->set_globalid(newUuidHex().toStdString());
    rich->set_text("Streaming message number " + std::to_string(number) + " \xF0\x9F\x91\x8B");
    rich->set_creationtime(static_cast<quint64>(nowMs));
    rich->set_isreceived(true);
    rich->set_sendername(conversation.name.toStdString());
    const std::string bytes = command.SerializeAsString();
    QByteArray packet = packet::builder();
    packet.append(static_cast<char>(packet::Incoming::NewMessage));
    packet.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return packet;
}

struct StreamRun {
    double cpuShare = -1;
    int framesWhileStreaming = 0;
    bool listCurrentWhenShown = false;
};

// The chat under 10 messages a second for `seconds`, its window shown or hidden meanwhile; then
// shown, to see that its list holds every message.
StreamRun streamInto(QQmlEngine& engine, const ConversationPtr& conversation, bool hidden, int seconds)
{
    StreamRun run;
    const std::unique_ptr<QQuickWindow> window
        = showScene(engine, QByteArray(bench::conversationScene), { { u"uid"_qs, conversation->uid } });
    if (!window) {
        return run;
    }
    if (hidden) {
        window->hide();
        settle(500);
    }
    QObject::connect(window.get(), &QQuickWindow::frameSwapped, [&run] { ++run.framesWhileStreaming; });
    QTimer stream;
    int sent = 0;
    QObject::connect(&stream, &QTimer::timeout, [&] {
        MasterController::instance().onReceive(
            MQTTMessage { newMessagePacket(*conversation, sent++, QDateTime::currentMSecsSinceEpoch()) });
    });
    stream.start(100);
    run.cpuShare = cpuShareOver(seconds);
    stream.stop();
    QObject::disconnect(window.get(), &QQuickWindow::frameSwapped, nullptr, nullptr);
    window->show();
    settle(1000);
    const QQuickItem* list = findItem(window->contentItem(), u"messageList"_qs);
    run.listCurrentWhenShown = list && list->property("count").toInt() == conversation->messageCount();
    return run;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool onX11 = argc > 1 && qstrcmp(argv[argc - 1], "--x11") == 0;
    qputenv("QT_QPA_PLATFORM", onX11 ? "xcb" : "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type >= QtWarningMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
        }
    });
    QGuiApplication app(argc, argv);
    const int seconds = argc > (onX11 ? 2 : 1) ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
    QQuickStyle::setStyle(u"Basic"_qs);
    installFonts();

    QtScheduler scheduler;
    MasterController::install(std::make_unique<MasterController>(scheduler, MqttLinkFactory {}));
    const ConversationPtr conversation = fillConversation(scheduler.nowMs());
    MasterController::instance().currentConversation = conversation;

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_qs);
    restrictNetworkAccess(engine);
    registerImageProviders(engine);

    std::printf(
        "Processor time of an idle window over %d s (software renderer, %s)\n", seconds, onX11 ? "X11" : "offscreen");
    const QVariantMap chat { { u"uid"_qs, conversation->uid } };
    const double still = cpuShareOf(engine, staticScene(), {}, seconds);
    std::printf("static window                          %6.2f %% of a core\n", still * 100);
    const double blinking = cpuShareOf(engine, QByteArray(bench::conversationScene), chat, seconds);
    std::printf("chat open, caret blinking throughout   %6.2f %% of a core\n", blinking * 100);
    // As the program runs: the caret blinks from the last key or click on and rests ten seconds later.
    CaretRest caret(scheduler);
    const double resting = cpuShareOf(engine, QByteArray(bench::conversationScene), chat, seconds);
    std::printf("chat open, caret resting after 10 s    %6.2f %% of a core\n", resting * 100);
    if (still > 0) {
        std::printf("ratio %.2fx (chat / static); goal: the chat at most 1 %% of a core\n", resting / still);
    }

    std::printf("The chat under 10 messages a second for %d s\n", seconds);
    const StreamRun shown = streamInto(engine, conversation, false, seconds);
    std::printf("window shown                           %6.2f %% of a core, %d frames\n", shown.cpuShare * 100,
        shown.framesWhileStreaming);
    const StreamRun hidden = streamInto(engine, conversation, true, seconds);
    std::printf("window hidden                          %6.2f %% of a core, %d frames (goal 0); list current "
                "when shown again: %s\n",
        hidden.cpuShare * 100, hidden.framesWhileStreaming, hidden.listCurrentWhenShown ? "yes" : "NO");
    MasterController::install(nullptr);
    Conversation::clear();
    const bool measured = still >= 0 && blinking >= 0 && resting >= 0 && shown.cpuShare >= 0 && hidden.cpuShare >= 0;
    return measured && hidden.listCurrentWhenShown ? 0 : 1;
}
