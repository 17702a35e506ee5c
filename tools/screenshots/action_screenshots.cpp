/*
 * Drives the live QML window with synthesized mouse and key events and direct method calls to open
 * each message action of the open chat, waits for it to draw, grabs the window to a PNG and closes
 * it again. openChat finds the message list, its page controller and one own row once. Every save
 * step then reuses that OpenChat and must leave no popup open, because the next step works on the
 * same window. A run-wide dark flag, set by drawDark, makes picturePath rename or drop each
 * target, and the local save skips any picture whose path comes back empty. All waits spin the
 * event loop through settle or settleUntil.
 */
#include "action_screenshots.h"

#include "conversation/message_list_model.h"
#include "model/conversation.h"
#include "shell/color_schemes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <functional>

namespace {

// Depth-first search that tests the root first, then its QObject children, then, for Quick items,
// its visual child items. Both trees are walked because a visual child need not be a QObject
// child. Returns the first match, or null.
QObject* findObject(QObject* root, const QString& name)
{
    if (root->objectName() == name) {
        return root;
    }
    for (QObject* child : root->children()) {
        if (QObject* found = findObject(child, name)) {
            return found;
        }
    }
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems()) {
            if (QObject* found = findObject(child, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Keeps the event loop running for at least ms milliseconds so bindings, layout and animations
// settle. Each processEvents call runs for at most 50 ms, so the wait can overshoot by about that
// much.
void settle(int ms)
{
    QElapsedTimer settling;
    for (settling.start(); settling.elapsed() < ms;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// Run-wide flag shared by drawDark and picturePath. As a function-local static it starts false and
// exists before its first use.
bool& darkRun()
{
    static bool dark = false;
    return dark;
}

// Grabs the whole window into the file picturePath picks for path. When that path is empty, the
// picture is not part of this run and counts as saved. The update and 100 ms of events come first
// so the latest change is in the grab. Prints one line per attempt.
bool save(QQuickWindow& window, const QString& path)
{
    const QString target = picturePath(path);
    if (target.isEmpty()) {
        return true;
    }
    window.update();
    settle(100);
    const bool saved = window.grabWindow().save(target);
    std::printf("%s %s\n", saved ? "saved" : "could not save", target.toLocal8Bit().constData());
    return saved;
}

} // namespace

// Must run before any picture is saved, since picturePath reads the flag on every call. It also
// switches the shared color scheme to dark.
void drawDark()
{
    darkRun() = true;
    vexora::ColorSchemes::instance().use(vexora::ColorScheme::Dark);
}

// In a light run each path passes through unchanged. In a dark run only the four listed file names
// are kept, each renamed with a -dark suffix: docs/group-chat.png becomes
// docs/group-chat-dark.png, while docs/focus-frame.png yields an empty string and is skipped.
QString picturePath(const QString& path)
{
    if (!darkRun()) {
        return path;
    }
    static const QStringList withDarkPicture { u"conversation-list.png"_qs, u"group-chat.png"_qs, u"media-chat.png"_qs,
        u"forward-dialog.png"_qs };
    const QFileInfo file(path);
    if (!withDarkPicture.contains(file.fileName())) {
        return {};
    }
    return file.path() + u"/"_qs + file.completeBaseName() + u"-dark.png"_qs;
}

namespace {

// The open chat's page object, its message rows and the row of the newest settled own message.
struct OpenChat {
    // Controller of the chat's detail page, found by climbing from the message list.
    QObject* page = nullptr;
    // Message model read from the page's messages property.
    vexora::MessageListModel* rows = nullptr;
    // The messageList view, through which itemAtIndex reaches the row delegates.
    QQuickItem* list = nullptr;
    // Stays -1 when no row matched; every save step relies on it being a valid row.
    int ownRow = -1;
};

// Fills the fields in order: the view, then the nearest ancestor whose controller property holds a
// detail controller, then its messages, then the first row whose KindRole is 1 and PendingMarkRole
// is 0. Each later field stays null or -1 when an earlier lookup fails, so callers need to check
// only page and ownRow.
OpenChat openChat(QQuickWindow& window)
{
    OpenChat chat;
    chat.list = qobject_cast<QQuickItem*>(findObject(window.contentItem(), u"messageList"_qs));
    QObject* pane = chat.list ? chat.list->parentItem() : nullptr;
    // Starts at the view's visual parent but climbs through QObject parents.
    while (pane && !detailControllerOf(pane)) {
        pane = pane->parent();
    }
    chat.page = pane ? detailControllerOf(pane) : nullptr;
    chat.rows = chat.page ? chat.page->property("messages").value<vexora::MessageListModel*>() : nullptr;
    // Scans from row 0 and stops at the first match, so ownRow is the lowest matching index.
    for (int row = 0; chat.rows && row < chat.rows->rowCount(); ++row) {
        const QModelIndex index = chat.rows->index(row);
        if (chat.rows->data(index, vexora::MessageListModel::KindRole).toInt() == 1
            && chat.rows->data(index, vexora::MessageListModel::PendingMarkRole).toInt() == 0) {
            chat.ownRow = row;
            break;
        }
    }
    return chat;
}

// Needs rows to be set and ownRow to be a valid row, which saveActionScreenshots checks before any
// step calls this.
QString globalIdAt(const OpenChat& chat)
{
    return chat.rows->data(chat.rows->index(chat.ownRow), vexora::MessageListModel::GlobalIdRole).toString();
}

// Hovers the own row 60 px in from its right edge at half its height, then opens the row's
// contextMenu by invoking open, grabs the window and closes the menu. Fails when the view has no
// delegate for the row, or when the menu is missing or will not open.
bool saveMenu(QQuickWindow& window, const OpenChat& chat, const QString& outDir)
{
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(chat.list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, chat.ownRow));
    if (!row) {
        return false;
    }
    const QPointF at = row->mapToScene(QPointF(row->width() - 60, row->height() / 2));
    QMouseEvent move(QEvent::MouseMove, at, at, window.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &move);
    settle(300);
    QObject* menu = findObject(row, u"contextMenu"_qs);
    if (!menu || !QMetaObject::invokeMethod(menu, "open")) {
        return false;
    }
    settle(500);
    const bool saved = save(window, outDir + u"/message-menu.png"_qs);
    // The menu is closed whatever the save result, so the next step starts without a popup.
    QMetaObject::invokeMethod(menu, "close");
    settle(300);
    return saved;
}

// Delegate for row index, taken from the view's itemAtIndex. Null when the view has not created
// that delegate.
QQuickItem* rowItem(const OpenChat& chat, int index)
{
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(chat.list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
    return row;
}

// One click at scene point at: a press with the button held, then a release with no buttons left.
// Both events go straight to the window.
void press(QQuickWindow& window, Qt::MouseButton button, QPointF at)
{
    const QPointF global = window.mapToGlobal(at);
    QMouseEvent down(QEvent::MouseButtonPress, at, at, global, button, button, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, at, at, global, button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &up);
}

// Press and release of a key that carries no text, for shortcuts and navigation.
void key(QQuickWindow& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(&window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(&window, &up);
}

// The same menu opened by a right-click in the middle of the bubble's text.
bool saveRightClickMenu(QQuickWindow& window, const OpenChat& chat, const QString& outDir)
{
    QQuickItem* row = rowItem(chat, chat.ownRow);
    auto* text = row ? qobject_cast<QQuickItem*>(findObject(row, u"messageText"_qs)) : nullptr;
    if (!text) {
        return false;
    }
    press(window, Qt::RightButton, text->mapToScene(QPointF(text->width() / 2, text->height() / 2)));
    settle(500);
    QObject* menu = findObject(row, u"pointerMenu"_qs);
    // Success requires that the click itself opened pointerMenu; unlike saveMenu, nothing opens it
    // by method call.
    if (!menu || !menu->property("opened").toBool()) {
        return false;
    }
    const bool saved = save(window, outDir + u"/right-click-menu.png"_qs);
    QMetaObject::invokeMethod(menu, "close");
    settle(300);
    return saved;
}

// From the composer, Ctrl+Up and Up twice: the focus frame on the third bubble from the newest.
bool saveFocusFrame(QQuickWindow& window, const OpenChat& chat, const QString& outDir)
{
    auto* field = qobject_cast<QQuickItem*>(findObject(window.contentItem(), u"composerField"_qs));
    if (!field) {
        return false;
    }
    field->forceActiveFocus();
    key(window, Qt::Key_Up, Qt::ControlModifier);
    key(window, Qt::Key_Up);
    key(window, Qt::Key_Up);
    settle(500);
    // The page reports which row took the focus, so the frame is looked up on that row rather than
    // counted from the newest. chat.page must be non-null here.
    QQuickItem* row = rowItem(chat, chat.page->property("focusedRow").toInt());
    auto* frame = row ? qobject_cast<QQuickItem*>(findObject(row, u"focusFrame"_qs)) : nullptr;
    if (!frame || !frame->isVisible()) {
        return false;
    }
    const bool saved = save(window, outDir + u"/focus-frame.png"_qs);
    // Escape drops the focus frame before the next step.
    key(window, Qt::Key_Escape);
    settle(300);
    return saved;
}

// Asks the page's actions object to choose action 1 for the own message, identified by its global
// id. It then waits two seconds for the panel to fill, grabs the window and clears the panel
// through the conversation whose uid the page holds.
bool saveInfoPanel(QQuickWindow& window, const OpenChat& chat, const QString& outDir)
{
    auto* actions = chat.page->property("actions").value<QObject*>();
    if (!actions || !QMetaObject::invokeMethod(actions, "choose", Q_ARG(QString, globalIdAt(chat)), Q_ARG(int, 1))) {
        return false;
    }
    settle(2000); // the phone's answer with the members' times
    const bool saved = save(window, outDir + u"/message-info.png"_qs);
    const auto conversation = vexora::Conversation::findByUID(chat.page->property("uid").toString());
    conversation->showMessageInfo(nullptr);
    settle(300);
    return saved;
}

// Chooses action 4 for the own message, waits for forwardList to appear and toggles rows 1 and
// then 0 of its model. It then grabs the dialog and invokes the cancel button's clicked signal.
// Fails when the list or its model is not found.
bool saveForwardDialog(QQuickWindow& window, const OpenChat& chat, const QString& outDir)
{
    auto* actions = chat.page->property("actions").value<QObject*>();
    if (!actions || !QMetaObject::invokeMethod(actions, "choose", Q_ARG(QString, globalIdAt(chat)), Q_ARG(int, 4))) {
        return false;
    }
    settle(800);
    auto* list = qobject_cast<QQuickItem*>(findObject(window.contentItem(), u"forwardList"_qs));
    auto* choices = list ? list->property("model").value<QObject*>() : nullptr;
    if (!choices) {
        return false;
    }
    for (const int row : { 1, 0 }) {
        QMetaObject::invokeMethod(choices, "toggle", Q_ARG(int, row));
    }
    settle(500);
    const bool saved = save(window, outDir + u"/forward-dialog.png"_qs);
    if (QObject* cancel = findObject(window.contentItem(), u"forwardCancel"_qs)) {
        QMetaObject::invokeMethod(cancel, "clicked");
    }
    settle(300);
    return saved;
}

// Sends each character as a press and a release with key code 0 and the character as the event
// text, so a focused text field takes it as typed input.
void type(QQuickWindow& window, const QString& text)
{
    for (const QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&window, &down);
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(&window, &up);
    }
}

// Ctrl+F and a word the chat holds many times: the bar with its count, the marks in the bubbles.
bool saveFindBar(QQuickWindow& window, const OpenChat& chat, const QString& outDir)
{
    key(window, Qt::Key_F, Qt::ControlModifier);
    settle(300);
    auto* field = qobject_cast<QQuickItem*>(findObject(window.contentItem(), u"findField"_qs));
    // Ctrl+F must have moved the focus into findField; otherwise the bar is taken as not open.
    if (!field || !field->hasActiveFocus()) {
        return false;
    }
    type(window, u"the"_qs);
    settle(500);
    key(window, Qt::Key_Return); // the second match: the bar moves the list and highlights it
    settle(300);
    const bool saved = save(window, outDir + u"/find-bar.png"_qs);
    key(window, Qt::Key_Escape);
    settle(300);
    // Counts as success only when the grab worked and Escape closed the bar, which the page
    // reports through findBarOpen.
    return saved && !chat.page->property("findBarOpen").toBool();
}

// Waits up to `ms` for `ready`, keeping the events going.
bool settleUntil(const std::function<bool()>& ready, int ms)
{
    QElapsedTimer waiting;
    // ready is tested before each round of events, so a condition that already holds returns at
    // once. The timeout is checked only after a false test, so the result is false only once more
    // than ms have passed with ready still false.
    for (waiting.start(); !ready(); QCoreApplication::processEvents(QEventLoop::AllEvents, 50)) {
        if (waiting.elapsed() > ms) {
            return false;
        }
    }
    return true;
}

// Depth-first over visual children for the first visible tileImage whose status is 1
// (Image.Ready), the same test photoShown uses in the shell.
QQuickItem* shownPhotoTile(QQuickItem* item)
{
    if (item->objectName() == u"tileImage" && item->isVisible() && item->property("status").toInt() == 1) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = shownPhotoTile(child)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

// Clicks the center of the first shown photo tile, then waits up to five seconds for the viewer's
// fitted image to load, plus 400 ms for the fade. The grab is skipped when the image never loaded,
// and Escape is sent in either case.
bool savePhotoViewer(QQuickWindow& window, const QString& outDir)
{
    QQuickItem* tile = shownPhotoTile(window.contentItem());
    if (!tile) {
        std::printf("no downloaded photo on screen for the viewer\n");
        return false;
    }
    press(window, Qt::LeftButton, tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)));
    const bool shown = settleUntil(
        [&window] {
            const auto* photo = qobject_cast<QQuickItem*>(findObject(window.contentItem(), u"viewerFitImage"_qs));
            return photo && photo->property("status").toInt() == 1; // Image.Ready
        },
        5000);
    settle(400); // the popup's fade
    const bool saved = shown && save(window, outDir + u"/photo-viewer.png"_qs);
    key(window, Qt::Key_Escape);
    settle(300);
    return saved;
}

// Finds the open chat once, then runs the six steps in order. Using &= keeps every later step
// running after an earlier failure, and each step closes what it opened so the next one finds the
// plain chat. Returns false with nothing saved when there is no page or no own row.
bool saveActionScreenshots(QQuickWindow& window, const QString& outDir)
{
    const OpenChat chat = openChat(window);
    if (!chat.page || chat.ownRow < 0) {
        std::printf("no own message in the open chat for the action pictures\n");
        return false;
    }
    bool saved = saveMenu(window, chat, outDir);
    saved &= saveRightClickMenu(window, chat, outDir);
    saved &= saveFocusFrame(window, chat, outDir);
    saved &= saveInfoPanel(window, chat, outDir);
    saved &= saveForwardDialog(window, chat, outDir);
    saved &= saveFindBar(window, chat, outDir);
    return saved;
}
