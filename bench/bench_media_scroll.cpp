// Scrolls a conversation of 2,000 messages of which 500 are photo tiles with previews, and next
// to it the same conversation with a text in place of every photo, in the same process with the
// same renderer, from the newest to the oldest end at a quarter viewport a frame. Each frame is
// timed from the scroll step to the finished picture. Prints p50, p95 and the worst frame of
// each, the p95 ratio, and how much the process grew while each scene was built and scrolled.
//
// The photos' descriptors carry no key, so no tile starts a download: the bench measures the
// tiles and their previews, not the network.
#include "conversation_scene.h"
#include "media/content_checks.h"
#include "model/conversation.h"
#include "platform/app_setup.h"
#include "session/master_controller.h"
#include "transfer/download_register.h"
#include "util/clock.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

Q_IMPORT_QML_PLUGIN(Vexora_UiPlugin)

using namespace vexora;

namespace {

constexpr int messageCount = 2'000;
constexpr int photoEvery = 4; // 500 photos
constexpr double viewportsPerFrame = 0.25;
constexpr int maxFrames = 6'000;

const QStringList sampleTexts = {
    u"ok"_qs,
    u"See you tomorrow"_qs,
    u"I read the whole report over the weekend and I have a few remarks about the second chapter"_qs,
    u"First line\nSecond line"_qs,
};

// A distinct 30 × 20 preview per photo, as a phone sends them.
QByteArray previewPng(int index)
{
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((index * 37) % 360, 160, 220));
    for (int x = 0; x < 30; ++x) {
        picture.setPixel(x, (x + index) % 20, qRgb(20, 40, 60));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

ConversationPtr fillConversation(qint64 pin, const QString& name, bool withPhotos, qint64 nowMs)
{
    const ConversationPtr conversation = Conversation::findOrCreateContactBy(pin, name, std::nullopt);
    for (int i = 0; i < messageCount; ++i) {
        auto message = Message::create(sampleTexts.at(i % sampleTexts.size()), nowMs - (messageCount - i) * 1000LL);
        message->isReceived = i % 3 != 0;
        message->status = message->isReceived ? 0 : 10;
        if (withPhotos && i % photoEvery == 0) {
            vexora::FileData photo;
            photo.fileType = 0;
            photo.fileName = u"photo-%1.jpg"_qs.arg(i);
            photo.fileTotalSize = 1'572'864;
            photo.mediaUrl = u"object-%1"_qs.arg(i);
            photo.thumbnail = previewPng(i);
            message->isFile = true;
            message->fileData = photo;
        }
        conversation->addOrUpdateMessage(message);
    }
    return conversation;
}

struct Frames {
    double p50 = 0;
    double p95 = 0;
    double worst = 0;
    int count = 0;
    double grownMb = 0;
};

void summarize(std::vector<double> ms, Frames& frames)
{
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
        return;
    }
    const auto at = [&ms](double q) { return ms[static_cast<size_t>(q * static_cast<double>(ms.size() - 1))]; };
    frames.p50 = at(0.5);
    frames.p95 = at(0.95);
    frames.worst = ms.back();
    frames.count = static_cast<int>(ms.size());
}

// Resident memory of the process in MB, from /proc.
double residentMb()
{
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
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

void scrollUp(QQuickWindow& window, QQuickItem& list, Frames& frames)
{
    window.grabWindow(); // the first picture, not counted
    std::vector<double> ms;
    QElapsedTimer timer;
    const double step = list.height() * viewportsPerFrame;
    while (step > 0 && static_cast<int>(ms.size()) < maxFrames) {
        const double top = list.property("originY").toReal() - list.property("topMargin").toReal();
        const double contentY = list.property("contentY").toReal();
        if (contentY <= top + 0.5) {
            break;
        }
        timer.start();
        list.setProperty("contentY", std::max(top, contentY - step));
        // One turn of the event loop: previews decoded off the thread arrive, and the items the
        // list let go of (tiles of rows reused for other messages) are deleted, which
        // processEvents alone, outside any event loop, leaves for later.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        window.grabWindow();
        ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    summarize(std::move(ms), frames);
}

Frames run(QQmlEngine& engine, const ConversationPtr& conversation)
{
    Frames frames;
    MasterController::instance().currentConversation = conversation;
    const double before = residentMb();
    QQmlComponent component(&engine);
    component.setData(bench::conversationScene, QUrl());
    std::unique_ptr<QObject> root(component.createWithInitialProperties({ { u"uid"_qs, conversation->uid } }));
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window) {
        std::printf("could not build the scene: %s\n", qPrintable(component.errorString()));
        return frames;
    }
    window->show();
    for (QElapsedTimer waited; !window->isExposed() && waited.elapsed() < 10'000;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QCoreApplication::processEvents();
    QQuickItem* list
        = findItem(window->contentItem(), [](const QQuickItem* i) { return i->objectName() == u"messageList"; });
    if (list) {
        scrollUp(*window, *list, frames);
    }
    frames.grownMb = residentMb() - before;
    return frames;
}

void print(const char* name, const Frames& frames)
{
    std::printf("%-14s frames %5d  p50 %6.2f ms  p95 %6.2f ms  worst %7.2f ms  grew %6.1f MB\n", name, frames.count,
        frames.p50, frames.p95, frames.worst, frames.grownMb);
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
    DownloadRegister::install(std::make_unique<DownloadRegister>());
    ContentChecks::install(std::make_unique<ContentChecks>());
    const ConversationPtr texts = fillConversation(4711, u"Text only"_qs, false, scheduler.nowMs());
    const ConversationPtr photos = fillConversation(4712, u"With photos"_qs, true, scheduler.nowMs());

    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_qs);
    restrictNetworkAccess(engine);
    registerImageProviders(engine);

    std::printf("%d messages, %d of them photo tiles with previews, against the same without photos "
                "(software renderer, 650 x 700, 1/4 viewport a frame)\n",
        messageCount, messageCount / photoEvery);
    // Text first: whatever both scenes load once (fonts, QML types) is counted against it.
    const Frames plain = run(engine, texts);
    print("text only", plain);
    const Frames tiles = run(engine, photos);
    print("photo tiles", tiles);
    if (plain.p95 > 0) {
        std::printf("ratio p95 %.2fx (photos / text, target <= 1.5x); memory %+.1f MB over text (target <= 40 MB)\n",
            tiles.p95 / plain.p95, tiles.grownMb - plain.grownMb);
    }
    ContentChecks::install(nullptr);
    DownloadRegister::install(nullptr);
    MasterController::install(nullptr);
    Conversation::clear();
    return plain.count > 0 && tiles.count > 0 ? 0 : 1;
}
