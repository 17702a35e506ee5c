// Scrolls a conversation of 100,000 messages from the newest to the oldest end, one step per
// frame (and, at a wheel's speed, through its newest part), and next to it a plain list of the same texts drawn as bare
// Text items, in the same process with the same renderer. Each frame is timed from the scroll step to the finished
// picture (grabWindow polishes, lays out and renders synchronously). Prints p50, p95 and the
// worst frame of each side and their ratios, and the same of the processor time each frame took,
// which a machine busy with other work does not stretch.
#include "conversation_scene.h"
#include "model/conversation.h"
#include "platform/app_setup.h"
#include "session/master_controller.h"
#include "util/clock.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QStringListModel>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(Vexora_UiPlugin)

using namespace vexora;

namespace {

constexpr int messageCount = 100'000;
// How far each frame scrolls, and for how many frames at most.
struct Speed {
    const char* name;
    double viewportsPerFrame;
    int maxFrames;
};
// End to end in leaps that build every row anew, then a fast wheel over the newest messages,
// where rows come back from the reuse pool.
constexpr Speed speeds[]
    = { { "end to end, 2 viewports a frame", 2.0, 4000 }, { "newest 2,000 frames, 1/4 viewport a frame", 0.25, 2000 } };

const QStringList sampleTexts = {
    u"ok"_qs,
    u"See you tomorrow \U0001F44B"_qs,
    u"I read the whole report over the weekend and I have a few remarks about the second chapter, "
    u"mostly about the figures on page 12"_qs,
    u"Look at https://example.org/page?id=42 before the meeting"_qs,
    u"First line\nSecond line\nThird line"_qs,
    u"Call me on +49 170 1234567 or write to ann@example.org"_qs,
};

QString textOf(int index)
{
    return sampleTexts.at(index % sampleTexts.size());
}

ConversationPtr fillConversation(qint64 nowMs)
{
    const ConversationPtr conversation = Conversation::findOrCreateContactBy(4711, u"Ann Fischer"_qs, std::nullopt);
    for (int i = 0; i < messageCount; ++i) {
        auto message = Message::create(textOf(i), nowMs - (messageCount - i) * 1000LL);
        message->isReceived = i % 3 != 0;
        message->status = message->isReceived ? 0 : 10;
        conversation->addOrUpdateMessage(message);
    }
    return conversation;
}

struct Frames {
    double p50 = 0;
    double p95 = 0;
    double worst = 0;
    int count = 0;
    double cpuP50 = 0;
    double cpuP95 = 0;
};

Frames summarize(std::vector<double> ms, std::vector<double> cpuMs)
{
    std::sort(ms.begin(), ms.end());
    std::sort(cpuMs.begin(), cpuMs.end());
    if (ms.empty() || cpuMs.size() != ms.size()) {
        return {};
    }
    const auto at = [](const std::vector<double>& sorted, double q) {
        return sorted[static_cast<size_t>(q * static_cast<double>(sorted.size() - 1))];
    };
    return { at(ms, 0.5), at(ms, 0.95), ms.back(), static_cast<int>(ms.size()), at(cpuMs, 0.5), at(cpuMs, 0.95) };
}

double cpuMsNow()
{
    return 1000.0 * static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

QQuickItem* findItem(QQuickItem* item, const std::function<bool(const QQuickItem*)>& wanted)
{
    if (wanted(item)) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, wanted)) {
            return found;
        }
    }
    return nullptr;
}

// The conversation's message list, or the plain scene's only list.
QQuickItem* findList(QQuickItem* root)
{
    if (QQuickItem* messages = findItem(root, [](const QQuickItem* i) { return i->objectName() == u"messageList"; })) {
        return messages;
    }
    return findItem(root, [](const QQuickItem* i) { return i->inherits("QQuickListView"); });
}

// Scrolls `list` from the newest (bottom) towards the oldest (top) end and times every frame.
Frames scrollUp(QQuickWindow& window, QQuickItem& list, const Speed& speed)
{
    window.grabWindow(); // the first picture, not counted

    std::vector<double> frames;
    std::vector<double> cpuFrames;
    QElapsedTimer timer;
    const double step = list.height() * speed.viewportsPerFrame;
    if (step <= 0) {
        return {};
    }
    while (static_cast<int>(frames.size()) < speed.maxFrames) {
        const double top = list.property("originY").toReal() - list.property("topMargin").toReal();
        const double contentY = list.property("contentY").toReal();
        if (contentY <= top + 0.5) {
            break;
        }
        timer.start();
        const double cpuStart = cpuMsNow();
        list.setProperty("contentY", std::max(top, contentY - step));
        window.grabWindow();
        frames.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        cpuFrames.push_back(cpuMsNow() - cpuStart);
    }
    return summarize(std::move(frames), std::move(cpuFrames));
}

Frames run(QQmlEngine& engine, const QByteArray& qml, const QVariantMap& properties, const Speed& speed)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QObject> root(component.createWithInitialProperties(properties));
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::printf("could not build the scene: %s\n", qPrintable(component.errorString()));
        return {};
    }
    window->show();
    for (QElapsedTimer waited; !window->isExposed() && waited.elapsed() < 10'000;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QCoreApplication::processEvents();
    QQuickItem* list = findList(window->contentItem());
    return list ? scrollUp(*window, *list, speed) : Frames {};
}

const QByteArray plainScene = R"(
import QtQuick
Window {
    property var texts
    width: 650; height: 700
    ListView {
        anchors.fill: parent
        verticalLayoutDirection: ListView.BottomToTop
        reuseItems: true
        model: texts
        delegate: Text {
            required property string display
            width: ListView.view.width
            wrapMode: Text.Wrap
            font.pixelSize: 14
            text: display
        }
    }
}
)";

void print(const char* name, const Frames& frames)
{
    std::printf(
        "%-22s frames %5d  p50 %6.2f ms  p95 %6.2f ms  worst %7.2f ms  (processor p50 %6.2f ms  p95 %6.2f ms)\n", name,
        frames.count, frames.p50, frames.p95, frames.worst, frames.cpuP50, frames.cpuP95);
}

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
    QQuickStyle::setStyle(u"Basic"_qs);
    installFonts();

    QtScheduler scheduler;
    MasterController::install(std::make_unique<MasterController>(scheduler, MqttLinkFactory {}));
    const ConversationPtr conversation = fillConversation(scheduler.nowMs());
    MasterController::instance().currentConversation = conversation;

    QStringList texts;
    texts.reserve(messageCount);
    for (int i = messageCount - 1; i >= 0; --i) {
        texts.append(textOf(i)); // newest first, as the conversation lists them
    }
    QStringListModel plainModel(texts);

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_qs);
    restrictNetworkAccess(engine);
    registerImageProviders(engine);

    std::printf(
        "A conversation of %d messages against a plain text list (software renderer, 650 x 700)\n", messageCount);
    bool measured = true;
    for (const Speed& speed : speeds) {
        std::printf("-- %s\n", speed.name);
        const Frames plain = run(
            engine, plainScene, { { u"texts"_qs, QVariant::fromValue(static_cast<QObject*>(&plainModel)) } }, speed);
        print("plain text list", plain);
        const Frames ours = run(engine, bench::conversationScene, { { u"uid"_qs, conversation->uid } }, speed);
        print("conversation view", ours);
        if (plain.p95 > 0 && plain.worst > 0) {
            std::printf("ratio p95 %.2fx, worst %.2fx (conversation / plain); processor time p95 %.2fx\n",
                ours.p95 / plain.p95, ours.worst / plain.worst, plain.cpuP95 > 0 ? ours.cpuP95 / plain.cpuP95 : 0.0);
        }
        measured = measured && ours.count > 0 && plain.count > 0;
    }
    MasterController::install(nullptr);
    Conversation::clear();
    return measured ? 0 : 1;
}
