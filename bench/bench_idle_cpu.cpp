// The processor time an idle window costs: a chat open with the caret in the composer and nobody
// typing, against the same program showing a static window, each for the same span (60 s unless
// given), software renderer, offscreen. The chat is measured twice: with a caret that blinks all
// along, and as the program runs it, blinking for ten seconds after the last input, then resting.
#include "model/conversation.h"
#include "platform/app_setup.h"
#include "platform/caret_rest.h"
#include "session/master_controller.h"
#include "util/clock.h"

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

// Shows the scene, gives it a moment to settle, then measures the processor time of `seconds`.
double cpuShareOf(QQmlEngine& engine, const QByteArray& qml, const QVariantMap& properties, int seconds)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::printf("could not build the scene: %s\n", qPrintable(component.errorString()));
        return -1;
    }
    window->show();
    QElapsedTimer settling;
    for (settling.start(); settling.elapsed() < 2000;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (QQuickItem* composer = findItem(window->contentItem(), u"composerField"_qs)) {
        composer->forceActiveFocus();
    }
    const double cpuBefore = processCpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QEventLoop idle;
    QTimer::singleShot(seconds * 1000, &idle, &QEventLoop::quit);
    idle.exec();
    return (processCpuSeconds() - cpuBefore) / (static_cast<double>(wall.elapsed()) / 1000.0);
}

const QByteArray chatScene = R"(
import QtQuick
import Vexora.Ui
Window {
    id: window
    property string uid
    width: 650; height: 700
    DetailPage { anchors.fill: parent; uid: window.uid }
}
)";

const QByteArray staticScene = R"(
import QtQuick
Window {
    width: 650; height: 700
    Text { anchors.centerIn: parent; text: "Nothing moves here" }
}
)";

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type >= QtWarningMsg) {
            std::fprintf(stderr, "%s\n", qPrintable(text));
        }
    });
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 60;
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

    std::printf("Processor time of an idle window over %d s (software renderer, offscreen)\n", seconds);
    const QVariantMap chat { { u"uid"_qs, conversation->uid } };
    const double still = cpuShareOf(engine, staticScene, {}, seconds);
    std::printf("static window                          %6.2f %% of a core\n", still * 100);
    const double blinking = cpuShareOf(engine, chatScene, chat, seconds);
    std::printf("chat open, caret blinking throughout   %6.2f %% of a core\n", blinking * 100);
    // As the program runs: the caret blinks from the last key or click on and rests ten seconds later.
    CaretRest caret(scheduler);
    const double resting = cpuShareOf(engine, chatScene, chat, seconds);
    std::printf("chat open, caret resting after 10 s    %6.2f %% of a core\n", resting * 100);
    if (still > 0) {
        std::printf("ratio %.2fx (chat / static); goal: the chat at most 1 %% of a core\n", resting / still);
    }
    MasterController::install(nullptr);
    Conversation::clear();
    return still >= 0 && blinking >= 0 && resting >= 0 ? 0 : 1;
}
