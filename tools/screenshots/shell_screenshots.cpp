// Saves pictures of the QR screen, the conversation list, an open group chat with and without
// its information panel and with its mention suggestions, the message actions (menu, message
// info, forward dialog; live only), an open one-to-one chat, and (with the demo world) a chat of
// media tiles and the upload dialog for the README. The window is
// drawn offscreen with the software renderer. With --live the application pairs with the running
// demo world (./dev screenshots starts it); otherwise the session is fed sample data in-process.
//   shell_screenshots [--live] [output folder]
#include "action_screenshots.h"
#include "conversation/detail_page_logic.h"
#include "media/content_checks.h"
#include "model/conversation.h"
#include "models/conversation_list_model.h"
#include "pairing/qr_manager.h"
#include "platform/app_setup.h"
#include "session/master_controller.h"
#include "session/mqtt_manager.h"
#include "shell/shell_services.h"
#include "transfer/download_register.h"
#include "util/clock.h"
#include "vexora/build_settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <functional>

using namespace vexora;

namespace {

// Depth-first over visual child items only, testing a parent before its children; returns the
// first item that wanted accepts, or null.
const QQuickItem* findItem(const QQuickItem* item, const std::function<bool(const QQuickItem*)>& wanted)
{
    if (wanted(item)) {
        return item;
    }
    for (const QQuickItem* child : item->childItems()) {
        if (const QQuickItem* found = findItem(child, wanted)) {
            return found;
        }
    }
    return nullptr;
}

// Lookup by objectName, the form most callers use.
const QQuickItem* findItem(const QQuickItem* item, const QString& name)
{
    return findItem(item, [&name](const QQuickItem* candidate) { return candidate->objectName() == name; });
}

// One entry of the offline sample list: the conversation's name and kind, its last message's text,
// direction, status, pending flag and file type, plus the conversation's unread count and mute
// flag.
struct Sample {
    QString name;
    bool isGroup;
    QString lastText;
    bool received;
    int status;
    int unread;
    bool mute;
    int fileType; // -1: a text message
    bool pending;
};

// Gives each sample conversation two messages: a received Hello one second before a last message
// built from the sample. Times step back from nowMs by 1.5 million ms while age is under an hour,
// then by 40 million. So the first four samples sit at now, now-1.5M, now-3.0M and now-4.5M ms,
// and the fifth at now-44.5M. Contacts take pins from 4100 in list order while groups take none,
// so Ann gets 4100, Bob 4101 and Carla 4102. The list is sorted by recency at the end.
void fillSamples(qint64 nowMs)
{
    const QList<Sample> samples = {
        { u"Design team \U0001F3A8"_qs, true, u"Let's meet at 3 to go through the new icons"_qs, true, 0, 3, false, -1,
            false },
        { u"Ann Fischer"_qs, false, u"See you tomorrow \U0001F44B"_qs, false, 9, 0, false, -1, false },
        { u"Bob Martin"_qs, false, u"Sending the contract now"_qs, false, 0, 0, false, -1, true },
        { u"Family"_qs, true, QString(), true, 0, 12, true, 0, false },
        { u"Carla Nunes"_qs, false, u"Thanks!"_qs, false, 8, 0, false, -1, false },
        { u"Project Atlas"_qs, true, QString(), false, 10, 0, false, 2, false },
        { u"Deepak Rao"_qs, false,
            u"I read the whole report over the weekend and I have a few remarks about the second chapter"_qs, true, 0,
            1, false, -1, false },
        { u"Elif Yilmaz"_qs, false, u"\U0001F602\U0001F602\U0001F602"_qs, true, 0, 0, true, -1, false },
        { u"Frank Osei"_qs, false, u"Video call later?"_qs, false, 10, 0, false, -1, false },
    };
    qint64 pin = 4100;
    qint64 age = 0;
    for (const Sample& sample : samples) {
        const ConversationPtr conversation = sample.isGroup
            ? Conversation::findOrCreateGroupBy(u"g-"_qs + sample.name, sample.name)
            : Conversation::findOrCreateContactBy(pin++, sample.name, std::nullopt);
        const qint64 time = nowMs - age;
        age += age < 3'600'000 ? 1'500'000 : 40'000'000;
        auto earlier = Message::create(u"Hello"_qs, time - 1000);
        earlier->isReceived = true;
        conversation->addOrUpdateMessage(earlier);
        auto last = Message::create(sample.lastText, time);
        last->isReceived = sample.received;
        last->status = sample.status;
        last->isPending = sample.pending;
        if (sample.fileType >= 0) {
            last->isFile = true;
            vexora::FileData data;
            data.fileType = sample.fileType;
            last->fileData = data;
        }
        conversation->addOrUpdateMessage(last);
        // Every group sample gets the same three members.
        if (sample.isGroup) {
            conversation->groupDetail = GroupDetail { {
                { u"Ann Fischer"_qs, u"4101"_qs, true, std::nullopt, true },
                { u"Bob Martin"_qs, u"4102"_qs, true, std::nullopt, false },
                { u"Gita Rao"_qs, u"5230"_qs, false, std::nullopt, false },
            } };
        }
        conversation->unreadCount = sample.unread;
        conversation->isMute = sample.mute;
    }
    Conversation::sortByRecent();
}

// Runs `step` once `ready` holds, `settleTicks` × 50 ms later so the picture has settled.
void whenReady(QQuickWindow& window, std::function<bool()> ready, std::function<void()> step, int settleTicks = 10)
{
    // The timer is parented to the window, so it goes away with the window if step never runs.
    auto* timer = new QTimer(&window);
    auto settled = std::make_shared<int>(0);
    // settled counts only ticks on which ready holds and is never reset, so a condition that
    // flickers still adds up. With the default of 10 ticks, step runs on the tenth 50 ms tick with
    // ready true, at the earliest about 450 ms after ready was first seen.
    QObject::connect(timer, &QTimer::timeout, &window, [timer, settled, ready, step, settleTicks, &window] {
        window.update();
        if (!ready() || ++*settled < settleTicks) {
            return;
        }
        // deleteLater is used because this runs inside the timer's own timeout. step may start
        // another whenReady of its own.
        timer->deleteLater();
        step();
    });
    timer->start(50);
}

// Opens the first listed chat that is (or is not) a group; false when there is none.
bool openFirstChat(QQuickWindow& window, bool group)
{
    const QQuickItem* list = findItem(window.contentItem(), u"conversationList"_qs);
    auto* model = list ? qvariant_cast<QAbstractItemModel*>(list->property("model")) : nullptr;
    if (!model) {
        return false;
    }
    // Opens the first row, in list order, whose IsGroupRole equals group, through the model's
    // openConversation. The result is whether that invocation succeeded.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 0), ConversationListModel::IsGroupRole).toBool() == group) {
            return QMetaObject::invokeMethod(model, "openConversation", Q_ARG(int, row));
        }
    }
    return false;
}

// A chat counts as shown once messageList exists, is visible and has at least one row.
bool chatShown(QQuickWindow& window)
{
    const QQuickItem* messages = findItem(window.contentItem(), u"messageList"_qs);
    return messages && messages->isVisible() && messages->property("count").toInt() > 0;
}

// Unlike the action steps' save, this grabs at once with no extra wait, because its callers get
// here through whenReady or their own wait. An empty picturePath counts as saved and writes
// nothing.
bool save(QQuickWindow& window, const QString& path)
{
    const QString target = picturePath(path);
    if (target.isEmpty()) {
        return true;
    }
    const QImage picture = window.grabWindow();
    const bool saved = picture.save(target);
    std::printf("%s %s\n", saved ? "saved" : "could not save", target.toLocal8Bit().constData());
    return saved;
}

// The open group's information panel, opened from its menu, with the details the phone sent.
bool saveGroupInfo(QQuickWindow& window, const QString& outDir)
{
    // The first item that carries a detail controller is the open chat's page.
    const QQuickItem* pane
        = findItem(window.contentItem(), [](const QQuickItem* item) { return detailControllerOf(item) != nullptr; });
    // Events run while the picture is taken; the page may be gone by then.
    QPointer<QObject> page = pane ? detailControllerOf(pane) : nullptr;
    // Opens the panel through menuSelected with GroupInfo, then spins events for 1.5 s so the
    // panel and its details are drawn.
    if (!page || !QMetaObject::invokeMethod(page, "menuSelected", Q_ARG(int, DetailPageLogic::GroupInfo))) {
        return false;
    }
    QElapsedTimer settling;
    for (settling.start(); settling.elapsed() < 1500;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const bool saved = save(window, outDir + u"/group-info.png"_qs);
    // page is a QPointer, so it is null here if the page was destroyed during the wait or the
    // grab, and closeInfoPanel is skipped then.
    if (page) {
        QMetaObject::invokeMethod(page, "closeInfoPanel");
    } else {
        std::printf("the group's page closed while its panel was drawn\n");
    }
    return saved;
}

// The open group's mention suggestions, as typing "@" after a word opens them.
bool saveMentionList(QQuickWindow& window, const QString& outDir)
{
    // The field is typed into, so it is wanted as a changeable item.
    auto* field = const_cast<QQuickItem*>(findItem(window.contentItem(), u"composerField"_qs));
    if (!field) {
        return false;
    }
    // Text and cursor are set directly rather than typed, which leaves the cursor just after the
    // @.
    field->forceActiveFocus();
    const QString text = u"Thanks @"_qs;
    field->setProperty("text", text);
    field->setProperty("cursorPosition", static_cast<int>(text.size()));
    QElapsedTimer settling;
    for (settling.start(); settling.elapsed() < 1500;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const QQuickItem* list = findItem(window.contentItem(), u"mentionList"_qs);
    // Saved only when the mention list appeared. The field is emptied either way, so later steps
    // start with an empty composer.
    const bool saved = list && list->isVisible() && save(window, outDir + u"/mention-list.png"_qs);
    field->setProperty("text", QString());
    return saved;
}

// Opens the listed chat of this name; false when there is none.
bool openChatNamed(QQuickWindow& window, const QString& name)
{
    const QQuickItem* list = findItem(window.contentItem(), u"conversationList"_qs);
    auto* model = list ? qvariant_cast<QAbstractItemModel*>(list->property("model")) : nullptr;
    // Matches NameRole exactly and opens the first such row. A missing list or model simply finds
    // nothing.
    for (int row = 0; model && row < model->rowCount(); ++row) {
        if (model->data(model->index(row, 0), ConversationListModel::NameRole).toString() == name) {
            return QMetaObject::invokeMethod(model, "openConversation", Q_ARG(int, row));
        }
    }
    return false;
}

// True once a photo tile on screen shows its downloaded picture.
bool photoShown(QQuickWindow& window)
{
    // Same test as shownPhotoTile: a visible tileImage whose status is 1 (Image.Ready).
    return findItem(window.contentItem(), [](const QQuickItem* item) {
        return item->objectName() == u"tileImage" && item->isVisible() && item->property("status").toInt() == 1;
    }) != nullptr;
}

// The demo's chat of attachments, once its photo has downloaded by itself, and the upload
// dialog of a picked picture over it.
void saveMedia(QQuickWindow& window, const QString& outDir, std::function<void(int)> done)
{
    // The window keeps this size for the rest of the run, including the upload dialog and the
    // photo viewer.
    window.resize(1000, 1000); // room for a tile of every kind
    if (!openChatNamed(window, u"Bruno Keller"_qs)) {
        std::printf("no chat of Bruno Keller to show the tiles\n");
        done(1);
        return;
    }
    // Waits until the chat shows and a photo has downloaded, then 20 ticks more, about a second.
    whenReady(
        window, [&window] { return chatShown(window) && photoShown(window); },
        [&window, outDir, done] {
            // Each picture's status is 0 or 1 and is ORed into the final result, so any failure
            // makes that result 1.
            int status = save(window, outDir + u"/media-chat.png"_qs) ? 0 : 1;
            const QQuickItem* pane = findItem(
                window.contentItem(), [](const QQuickItem* item) { return detailControllerOf(item) != nullptr; });
            // uploads is a named child object of the chat page's item. It is kept as a raw pointer
            // for the later cancel.
            auto* uploads = pane ? pane->findChild<QObject*>(u"uploads"_qs) : nullptr;
            // Static, so the directory and the drawn file outlive this lambda. The dialog loads
            // the picked file later, and a local QTemporaryDir would delete it on return.
            static QTemporaryDir pictures;
            // A 640 × 420 picture, a vertical gradient with a filled disc, drawn here so the
            // dialog has a real image to preview.
            QImage picture(640, 420, QImage::Format_RGB32);
            QPainter painter(&picture);
            QLinearGradient sky(0, 0, 0, 420);
            sky.setColorAt(0, QColor(250, 170, 110));
            sky.setColorAt(1, QColor(35, 90, 113));
            painter.fillRect(picture.rect(), sky);
            painter.setBrush(QColor(255, 214, 90));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(QPoint(420, 230), 70, 70);
            painter.end();
            const QString path = pictures.filePath(u"harbour.png"_qs);
            // This branch reports 1 and drops the media-chat result when the uploads object is
            // missing, the file cannot be written, or pick cannot be invoked.
            if (!uploads || !picture.save(path)
                || !QMetaObject::invokeMethod(uploads, "pick", Q_ARG(QUrl, QUrl::fromLocalFile(path)), Q_ARG(int, 0))) {
                std::printf("could not open the upload dialog\n");
                done(1);
                return;
            }
            whenReady(
                window,
                [&window] {
                    const QQuickItem* preview = findItem(window.contentItem(), u"uploadPreview"_qs);
                    return preview && preview->property("status").toInt() == 1; // Image.Ready
                },
                [&window, outDir, done, status, uploads] {
                    const int dialogStatus = save(window, outDir + u"/upload-dialog.png"_qs) ? 0 : 1;
                    // The upload is cancelled before the viewer step so the dialog is gone from
                    // the chat before its photo tile is clicked.
                    QMetaObject::invokeMethod(uploads, "cancel");
                    const int viewerStatus = savePhotoViewer(window, outDir) ? 0 : 1;
                    done(status | dialogStatus | viewerStatus);
                });
        },
        20);
}

// The group chat, then the one-to-one chat, each once its messages are on screen.
void saveChats(QQuickWindow& window, const QString& outDir, std::function<void(int)> done)
{
    // Needs a group among the listed chats; without one the whole chat stage reports 1.
    if (!openFirstChat(window, true)) {
        done(1);
        return;
    }
    whenReady(
        window, [&window] { return chatShown(window); },
        [&window, outDir, done] {
            // Each group picture adds 0 or 1. The steps run one after another within this
            // callback, and each waits by spinning events itself.
            int groupStatus = save(window, outDir + u"/group-chat.png"_qs) ? 0 : 1;
            groupStatus |= saveGroupInfo(window, outDir) ? 0 : 1;
            groupStatus |= saveMentionList(window, outDir) ? 0 : 1;
            groupStatus |= saveActionScreenshots(window, outDir) ? 0 : 1;
            // The contact chat opens only after all the group steps, and its grab waits 20 ticks
            // after its messages show.
            if (!openFirstChat(window, false)) {
                done(1);
                return;
            }
            whenReady(
                window, [&window] { return chatShown(window); },
                [&window, outDir, done, groupStatus] {
                    done(groupStatus | (save(window, outDir + u"/contact-chat.png"_qs) ? 0 : 1));
                },
                20);
        },
        20);
}

} // namespace

int main(int argc, char* argv[])
{
    // Both variables must be set before QGuiApplication is constructed, because the platform
    // plugin and the scene backend are chosen then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationVersion(u"1.0.0"_qs);
    QQuickStyle::setStyle(u"Basic"_qs);
    installFonts();
    // Flags may appear anywhere; once they are removed, the first argument left is the output
    // folder, docs by default. For shell_screenshots --dark out, live is false, the dark run is on
    // and outDir is out.
    QStringList arguments = app.arguments().mid(1);
    const bool live = arguments.removeAll(u"--live"_qs) > 0;
    if (arguments.removeAll(u"--dark"_qs) > 0) {
        drawDark();
    }
    const QString outDir = arguments.value(0, u"docs"_qs);
    // mkpath also creates missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(outDir);

    QtScheduler scheduler;
    // Uninstalls the services in the reverse of their install order. Declared before pairing and
    // the engine, it runs after both are destroyed and before the scheduler is.
    const auto uninstall = qScopeGuard([] {
        ContentChecks::install(nullptr);
        DownloadRegister::install(nullptr);
        ShellServices::install(nullptr);
        MasterController::install(nullptr);
    });
    // Live runs get a real MQTT link factory; offline runs get a default-constructed one and are
    // fed data in-process instead.
    MasterController::install(
        std::make_unique<MasterController>(scheduler, live ? makeMosquittoLinkFactory() : MqttLinkFactory {}));
    MasterController& session = MasterController::instance();
    QrManager pairing(
        session, scheduler, QUrl(QString::fromLatin1(build::pairingUrl)), QrManager::builtInTrustedCertificates());
    // The first callback is how the shell asks for a QR code: live runs fetch one through pairing,
    // and offline runs only tell the session that one is being requested. The second callback
    // returns false for every URL.
    ShellServices::install(std::make_unique<ShellServices>(
        scheduler,
        [&session, &pairing, live] {
            if (live) {
                pairing.getQR();
            } else {
                session.onRequestingQR();
            }
        },
        [](const QUrl&) { return false; }));
    DownloadRegister::install(std::make_unique<DownloadRegister>());
    ContentChecks::install(std::make_unique<ContentChecks>());

    QQmlApplicationEngine engine;
    restrictNetworkAccess(engine);
    registerImageProviders(engine);
    engine.load(QUrl(u"qrc:/qt/qml/Vexora/Ui/qml/Main.qml"_qs));
    // Exits with 1 when Main.qml failed to load or its root object is not a window.
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) {
        return 1;
    }
    window->show();

    int status = 0;
    // Starts the chain 100 ms after the event loop begins: QR screen, conversation list, chats,
    // and in live runs the media screens. Each stage starts the next one from its step callback.
    QTimer::singleShot(100, &app, [&] {
        if (!live) {
            ApiAccessInfo info;
            // Offline, a fixed QR payload is handed to the session so the QR screen has something
            // to draw.
            info.qr = QString::fromLatin1(QByteArray(96, 'Q').toBase64());
            session.onReceivingQR(info);
        }
        whenReady(
            *window, [window] { return findItem(window->contentItem(), u"qrImage"_qs)->isVisible(); },
            [&] {
                // status collects 0 or 1 per picture by OR, so the exit code is 0 only when every
                // save succeeded.
                status |= save(*window, outDir + u"/qr-screen.png"_qs) ? 0 : 1;
                // Offline, the samples are loaded and the session is marked connected with no
                // initial data awaited.
                if (!live) {
                    fillSamples(scheduler.nowMs());
                    session.awaitingInitialData = false;
                    session.onMQTTSuccessFullyConnected();
                }
                whenReady(
                    *window,
                    [window] {
                        const QQuickItem* list = findItem(window->contentItem(), u"conversationList"_qs);
                        return list && list->property("count").toInt() > 0;
                    },
                    [&] {
                        status |= save(*window, outDir + u"/conversation-list.png"_qs) ? 0 : 1;
                        // Offline runs end after the chats. Live runs go on to the media chat, the
                        // upload dialog and the photo viewer before closing the connection.
                        saveChats(*window, outDir, [&, live](int chatsStatus) {
                            if (!live) {
                                session.closeConnection();
                                QCoreApplication::exit(status | chatsStatus);
                                return;
                            }
                            saveMedia(*window, outDir, [&, chatsStatus](int mediaStatus) {
                                session.closeConnection();
                                QCoreApplication::exit(status | chatsStatus | mediaStatus);
                            });
                        });
                    },
                    // The phone's roster and later messages come in after the first list.
                    live ? 60 : 10);
            });
    });
    // A world that never answers ends the run instead of hanging it.
    QTimer::singleShot(120'000, &app, [] {
        std::printf("the screens did not come up in time\n");
        // The exit code is 1 here even when earlier pictures were saved.
        QCoreApplication::exit(1);
    });
    // Returns the code passed to QCoreApplication::exit by the last stage or by the timeout above.
    return QGuiApplication::exec();
}
