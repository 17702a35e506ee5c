/*
 * Stages what the QML screen tests need and reads back what the screens did. Each reset builds a
 * new session fixture on virtual time, reinstalls the shell services with hooks that count QR
 * requests and record opened URLs, and installs fresh settings and a spell checker over files in
 * the run's temporary folder. Lifecycle values are replayed through the controller's own entry
 * points. Conversations and messages go straight into the conversation registry, stamped with the
 * fixture's clock. The readers walk a window's item tree or accessible tree to report texts,
 * accessible names and colours left over from another scheme. The uid-taking helpers dereference
 * what findByUID returns, so they need a uid that exists, such as one addConversation returned.
 */
#include "test_driver.h"

#include "media/upload_dialog_controller.h"
#include "platform/restricted_network_access.h"
#include "platform/spell_checker.h"
#include "rules/avatar.h"
#include "rules/file_kinds.h"
#include "shell/color_schemes.h"
#include "shell/positioned_list.h"
#include "shell/shell_services.h"
#include "shell/theme.h"
#include "shell/user_settings.h"
#include "transfer/download_register.h"
#include "transfer/transfer_paths.h"
#include "util/ids.h"

#include <QAccessible>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMetaProperty>
#include <QQuickWindow>
#include <QSet>
#include <QTcpSocket>
#include <QTest>

namespace vexora::test {

TestDriver::TestDriver()
{
    // Called here as well as by each test, so the driver already has a session, services and
    // settings before the first test resets it.
    reset();
    // One newConnection signal can stand for several queued connections, so the loop drains them
    // all; each is counted and closed at once, and listenerConnections then tells how often
    // anything reached the port.
    connect(&listener_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = listener_.nextPendingConnection()) {
            ++listenerConnections_;
            socket->close();
            socket->deleteLater();
        }
    });
    // Listening without a port lets the system pick a free one, which listenerPort reports; a
    // failure aborts the whole run.
    if (!listener_.listen(QHostAddress::LocalHost)) {
        qFatal("the local listener cannot listen");
    }
    // Nothing is connected to this server's signals, so connections to it are never read or
    // answered.
    if (!stallingServer_.listen(QHostAddress::LocalHost)) {
        qFatal("the stalling server cannot listen");
    }
    // Every file URL opened through QDesktopServices goes to the openFile slot, which records the
    // local path instead of launching an application.
    QDesktopServices::setUrlHandler(u"file"_qs, this, "openFile");
}

TestDriver::~TestDriver()
{
    // The global services are cleared before the session goes, because the installed services hold
    // callbacks that reach this driver and its session.
    QDesktopServices::unsetUrlHandler(u"file"_qs);
    ShellServices::install(nullptr);
    UserSettings::install(nullptr);
    SpellChecker::install(nullptr);
    session_.reset();
}

void TestDriver::reset()
{
    // The old services are uninstalled before the old session is destroyed: they were built on
    // that fixture's clock and their callback reaches session_->controller.
    ShellServices::install(nullptr);
    session_.reset();
    session_ = std::make_unique<SessionFixture>();
    qrRequests_ = 0;
    // Pins restart at 100 on every reset, so contacts and conversations made after a reset get
    // 100, 101 and so on again.
    nextPin_ = 100;
    ScrollablePositionedList::forgetSavedPositions(); // as a logout does
    answerQrRequests_ = true;
    openedUrls_.clear();
    openedFiles_.clear();
    // The QR callback always counts and emits changed, but answers only while answerQrRequests_
    // holds, so a test can clear it to keep the screen waiting. The URL opener records the URL and
    // reports success.
    auto services = std::make_unique<ShellServices>(
        session_->clock,
        [this] {
            ++qrRequests_;
            emit changed();
            if (answerQrRequests_) {
                session_->controller->onRequestingQR();
            }
        },
        [this](const QUrl& url) {
            openedUrls_.append(url.toString());
            emit changed();
            return true;
        });
    services->appVersion = u"1.0.0"_qs;
    ShellServices::install(std::move(services));
    installFreshSettings();
}

void TestDriver::installFreshSettings()
{
    // Removing the files first makes each reset start from defaults instead of from what the
    // previous test wrote.
    QFile::remove(files_.filePath(u"settings.conf"_qs));
    QFile::remove(files_.filePath(u"words.txt"_qs));
    const Autostart autostart(files_.filePath(u"autostart"_qs), u"/usr/bin/vexora-desktop"_qs);
    // Disabled at the start, so autostartEntryExists reports false until the screens turn
    // autostart on.
    autostart.setEnabled(false);
    auto settings = std::make_unique<UserSettings>(files_.filePath(u"settings.conf"_qs), autostart);
    auto spelling = std::make_unique<SpellChecker>(SpellChecker::defaultFolders(), files_.filePath(u"words.txt"_qs));
    // The dictionary of this machine's setup, whatever the test process's language.
    spelling->load(u"en_US"_qs);
    // qWaitFor keeps processing events while it polls, and gives up after its default timeout.
    if (!QTest::qWaitFor([&spelling] { return spelling->active(); })) { // read on a worker
        qFatal("the en_US dictionary did not load (./dev setup installs hunspell-en-us)");
    }
    // Uses the spell checker as the context object, so the connection ends when the checker is
    // destroyed; each settings change applies the spelling settings again.
    connect(settings.get(), &UserSettings::changed, spelling.get(),
        [settings = settings.get(), spelling = spelling.get()] { applySpellingSettings(*settings, *spelling); });
    followColorScheme(*settings, desktopScheme_, settings.get());
    UserSettings::install(std::move(settings));
    SpellChecker::install(std::move(spelling));
}

QString TestDriver::settingsFileText() const
{
    QFile file(files_.filePath(u"settings.conf"_qs));
    // Empty when the file cannot be opened, such as before anything has been saved.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool TestDriver::autostartEntryExists() const
{
    return QFile::exists(files_.filePath(u"autostart/vexora-desktop.desktop"_qs));
}

// `value` is a MasterController state. Each state is reached through the path that leads to it in
// use rather than by setting the state, and unknown values do nothing. AwaitingInitialData and
// Ready differ only in the flag set before the connection is accepted.
void TestDriver::lifecycle(int value)
{
    MasterController& controller = *session_->controller;
    switch (value) {
    case MasterController::RequestingQR:
        controller.onRequestingQR();
        break;
    case MasterController::QRReceived:
        // Delivers a fixed code with no update available.
        deliverCode(u"QUJDREVG"_qs);
        break;
    case MasterController::Connecting:
        session_->activateUnsealed(SessionFixture::Link::Connecting);
        break;
    case MasterController::AwaitingInitialData:
        controller.awaitingInitialData = true;
        session_->link().acceptConnection();
        break;
    case MasterController::Ready:
        controller.awaitingInitialData = false;
        session_->link().acceptConnection();
        break;
    case MasterController::Disconnected:
        session_->link().loseConnection();
        break;
    case MasterController::UpdateRequired:
        controller.onForceUpdate();
        break;
    default:
        break;
    }
}

void TestDriver::deliverCode(const QString& qr, bool updateAvailable)
{
    // Only the code and the update flag are filled in; every other field keeps its default.
    ApiAccessInfo info;
    info.qr = qr;
    info.updateAvailable = updateAvailable;
    session_->controller->onReceivingQR(info);
}

void TestDriver::failQrRequest()
{
    emit ShellServices::instance().qrRequestFailed();
}

void TestDriver::failPairing()
{
    emit ShellServices::instance().pairingFailed();
}

void TestDriver::advanceSeconds(int seconds)
{
    session_->clock.advance(std::chrono::seconds(seconds));
}

QString TestDriver::addConversation(const QString& name, bool isGroup, int messages, int unread)
{
    // Groups are keyed by "group-" plus the name, so a second call with the same group name finds
    // the existing group. Contacts take the next pin on every call.
    const ConversationPtr conversation = isGroup ? Conversation::findOrCreateGroupBy(u"group-"_qs + name, name)
                                                 : Conversation::findOrCreateContactBy(nextPin_++, name, std::nullopt);
    for (int i = 0; i < messages; ++i) {
        // The first message is stamped one minute before now and each later one 1 ms after it:
        // with 3 messages, now-60000, now-59999 and now-59998. They keep their order and stay
        // older than messages added later at now.
        auto message = Message::create(u"%1 says %2"_qs.arg(name).arg(i), session_->clock.nowMs() - 60'000 + i);
        message->isReceived = true;
        message->setUuid(newUuidHex());
        conversation->addOrUpdateMessage(message);
    }
    // Set after the messages, so the count need not match the number of messages added.
    conversation->unreadCount = unread;
    // The registry is re-sorted but the list is not told; tests call notifyList once they are done
    // adding.
    Conversation::sortByRecent();
    return conversation->uid;
}

void TestDriver::notifyList()
{
    Conversation::notifyConversationListChanged();
}

void TestDriver::setContacts(const QStringList& names)
{
    QList<vexora::Contact> contacts;
    for (const QString& name : names) {
        // Shares the pin counter with addConversation, so contacts and conversations never get the
        // same pin within one reset.
        contacts.append(vexora::Contact { nextPin_++, name, std::nullopt });
    }
    session_->controller->contacts = contacts;
}

ConversationPtr TestDriver::byName(const QString& name)
{
    // Only an exact name match counts, and the first one wins; with none, the run aborts.
    for (const ConversationPtr& conversation : Conversation::findConversation(name)) {
        if (conversation->name == name) {
            return conversation;
        }
    }
    qFatal("no conversation named %s", qPrintable(name));
}

void TestDriver::openConversation(Router* router, const QString& name)
{
    router->openConversation(byName(name));
}

void TestDriver::setServer(const QString& name, const QString& serverName, const QString& orgName)
{
    const ConversationPtr conversation = byName(name);
    conversation->serverName = serverName;
    conversation->orgName = orgName;
}

void TestDriver::deliverGroupDetails(const QString& groupName, const QVariantList& participants)
{
    ::Group details;
    // The group's id in the details is the conversation's uid.
    details.set_groupid(byName(groupName)->uid.toStdString());
    for (const QVariant& entry : participants) {
        const QVariantMap fields = entry.toMap();
        ::GroupParticipant* participant = details.add_groupparticipant();
        participant->set_name(fields.value(u"name"_qs).toString().toStdString());
        participant->set_vxpin(fields.value(u"pin"_qs).toString().toStdString());
        participant->set_inroster(fields.value(u"inRoster"_qs).toBool());
        participant->set_isadmin(fields.value(u"isAdmin"_qs).toBool());
    }
    // Fed through the fixture's receive path, so the session handles it as it handles incoming
    // data.
    session_->receive(6, details);
}

QString TestDriver::currentUid() const
{
    const auto& current = session_->controller->currentConversation;
    // Empty when no conversation is open.
    return current ? current->uid : QString();
}

int TestDriver::registrySize() const
{
    return static_cast<int>(Conversation::all().size());
}

void TestDriver::openConversation(const QString& uid)
{
    // Sets the controller's current conversation directly, without the router that the name-taking
    // overload uses.
    session_->controller->currentConversation = Conversation::findByUID(uid);
}

void TestDriver::addReceivedMessage(const QString& uid, const QString& text)
{
    auto message = Message::create(text, session_->clock.nowMs());
    message->isReceived = true;
    message->setUuid(newUuidHex());
    Conversation::findByUID(uid)->addOrUpdateMessage(message);
}

namespace {

void collectAccessibleNames(QAccessibleInterface* node, QStringList& names, int depth)
{
    // The depth limit stops the walk on very deep or cyclic trees.
    if (!node || depth > 64) {
        return;
    }
    const QString name = node->text(QAccessible::Name);
    if (!name.isEmpty()) {
        // A node of role 43 named Send gives "43:Send"; nodes without a name are skipped, but
        // their children are still visited.
        names.append(QString::number(node->role()) + u':' + name);
    }
    for (int i = 0; i < node->childCount(); ++i) {
        collectAccessibleNames(node->child(i), names, depth + 1);
    }
}

} // namespace

QStringList TestDriver::accessibleNames(QQuickItem* item) const
{
    QStringList names;
    if (item && item->window()) {
        // Starts from the window, so the whole window is read, not only `item`'s subtree.
        collectAccessibleNames(QAccessible::queryAccessibleInterface(item->window()), names, 0);
    }
    return names;
}

void TestDriver::addSentMessage(const QString& uid, const QString& text, int status, bool pending)
{
    auto message = Message::create(text, session_->clock.nowMs());
    // isReceived is left unset, so the message counts as one of the user's own.
    message->setUuid(newUuidHex());
    message->status = status;
    message->isPending = pending;
    Conversation::findByUID(uid)->addOrUpdateMessage(message);
}

void TestDriver::receiveNewMessage(const QString& uid, const QString& text)
{
    addReceivedMessage(uid, text);
    // Unlike addReceivedMessage, the conversation list is re-sorted and notified, so the
    // conversation moves to its new place.
    Conversation::sortByRecent();
    Conversation::notifyConversationListChanged();
}

void TestDriver::addQuotingMessage(const QString& uid, const QString& text, int quotedIndex)
{
    const ConversationPtr conversation = Conversation::findByUID(uid);
    auto message = Message::create(text, session_->clock.nowMs());
    message->isReceived = true;
    message->setUuid(newUuidHex());
    // `quotedIndex` goes to messageAt as it is, so 0 quotes the newest message.
    message->quotedMessage = conversation->messageAt(quotedIndex);
    conversation->addOrUpdateMessage(message);
}

void TestDriver::placeUnreadMarker(const QString& uid)
{
    const ConversationPtr conversation = Conversation::findByUID(uid);
    const auto marker
        = Message::createStatusMessage(uid, getUnreadText(conversation->unreadCount), session_->clock.nowMs());
    conversation->addOrUpdateMessageUnreadCount(marker, *conversation);
}

int TestDriver::messageCount(const QString& uid) const
{
    return static_cast<int>(Conversation::findByUID(uid)->messageCount());
}

void TestDriver::setMuted(const QString& uid, bool muted)
{
    Conversation::findByUID(uid)->isMute = muted;
    Conversation::notifyConversationListChanged();
}

int TestDriver::unreadCount(const QString& uid) const
{
    return Conversation::findByUID(uid)->unreadCount;
}

QList<int> TestDriver::sentTypes() const
{
    QList<int> types;
    // In the order the fixture recorded them, with the oldest first.
    for (const auto& sent : session_->sent()) {
        types.append(sent.type);
    }
    return types;
}

QString TestDriver::lastSentText() const
{
    const auto sent = session_->sent();
    // Walks back from the newest command and skips every other type; the result is empty when no
    // new message was sent.
    for (auto it = sent.crbegin(); it != sent.crend(); ++it) {
        if (it->type != static_cast<quint8>(packet::Outgoing::NewMessage)) {
            continue;
        }
        const auto command = SessionFixture::parse<::NewMessage>(it->command);
        return QString::fromStdString(command.richmessage().text());
    }
    return {};
}

void TestDriver::stallUploads(QObject* uploadDialogController)
{
    auto* dialog = qobject_cast<UploadDialogController*>(uploadDialogController);
    QVERIFY(dialog);
    dialog->setObjectServerUrl(QUrl(u"https://127.0.0.1:%1/"_qs.arg(stallingServer_.serverPort())));
}

QUrl TestDriver::writeFile(const QString& name, int size)
{
    QFile file(files_.filePath(name));
    // resize fills the file with zero bytes up to `size`; the URL is empty when the file cannot be
    // created or sized.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(size)) {
        return {};
    }
    return QUrl::fromLocalFile(file.fileName());
}

QUrl TestDriver::fileUrl(const QString& name) const
{
    return QUrl::fromLocalFile(files_.filePath(name));
}

QString TestDriver::readFile(const QUrl& url) const
{
    QFile file(url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void TestDriver::addFileMessage(const QString& uid, int kind, const QString& name, int size, const QString& caption)
{
    auto message = Message::create(QString(), session_->clock.nowMs());
    message->isReceived = true;
    message->isFile = true;
    message->setUuid(newUuidHex());
    // The byte fields are filled with repeated characters of lengths 32, 32 and 8, and an empty
    // caption becomes no caption.
    message->fileData = FileData::from_values(u"nowhere"_qs, name, size, kind, QByteArray(32, 'c'), QByteArray(32, 'k'),
        QByteArray(8, 'n'), caption.isEmpty() ? std::nullopt : std::optional(caption), std::nullopt);
    Conversation::findByUID(uid)->addOrUpdateMessage(message);
}

void TestDriver::addReadyFileMessage(const QString& uid, int kind, const QString& name, const QString& content)
{
    addReadyFile(uid, kind, name, content.toUtf8(), std::nullopt);
}

void TestDriver::addReadyPhotoMessage(
    const QString& uid, const QString& name, int width, int height, const QString& caption)
{
    QImage image(width, height, QImage::Format_RGB32);
    // The hue comes from the size: 300 × 200 gives 500 % 360 = 140, so photos whose sides add up
    // to different sums usually differ in colour.
    image.fill(QColor::fromHsv((width + height) % 360, 160, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as PNG into memory, and those bytes become the downloaded file.
    image.save(&buffer, "PNG");
    addReadyFile(uid, PhotoKind, name, bytes, caption.isEmpty() ? std::nullopt : std::optional(caption));
}

void TestDriver::addReadyFile(
    const QString& uid, int kind, const QString& name, const QByteArray& bytes, const std::optional<QString>& caption)
{
    auto message = Message::create(QString(), session_->clock.nowMs());
    message->isReceived = true;
    message->isFile = true;
    message->setUuid(newUuidHex());
    // The checksum is the SHA-256 of the content, and it picks both the download register entry
    // and the folder the file is written to.
    message->fileData = FileData::from_values(u"ready-object"_qs, name, bytes.size(), kind,
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256), QByteArray(32, 'k'), QByteArray(8, 'n'), caption,
        std::nullopt);
    // As a finished download leaves it: the file in its folder, the shared entry ready.
    DownloadRegisterEntry* entry = DownloadRegister::instance().getFile(*message->fileData);
    // The run aborts unless every byte was written.
    QFile file(QDir(downloadFolderPath(entry->checksum)).filePath(downloadFileName(name, entry->checksum)));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write the downloaded file");
    }
    // The entry is marked ready only after the file is complete, so anything reading it finds the
    // whole content.
    entry->filePath = file.fileName();
    entry->isReady = true;
    Conversation::findByUID(uid)->addOrUpdateMessage(message);
}

QString TestDriver::tileName(const QString& name) const
{
    // Shortened as displayFileName does it for shownNameLength.
    return displayFileName(name, shownNameLength);
}

void TestDriver::addGroupMessage(const QString& uid, const QString& sender, const QString& text, bool quoting)
{
    const ConversationPtr conversation = Conversation::findByUID(uid);
    auto message = Message::create(text, session_->clock.nowMs());
    message->isReceived = true;
    message->isGroupMessage = true;
    message->setSenderName(sender);
    message->setUuid(newUuidHex());
    if (quoting) {
        // messageAt(0) is the newest message at the moment of the call.
        message->quotedMessage = conversation->messageAt(0);
    }
    conversation->addOrUpdateMessage(message);
    Conversation::sortByRecent();
    Conversation::notifyConversationListChanged();
}

namespace {

void collectTexts(const QQuickItem* item, QVariantList& texts)
{
    // Text and Label, and the labels inside controls; the bubble's rich text item is a TextEdit.
    if (item->inherits("QQuickText")) {
        constexpr int plainText = 0; // Text.PlainText
        // A Text item counts as plain when textFormat is 0, whatever its text contains.
        texts.append(QVariantMap { { u"text"_qs, item->property("text") },
            { u"plain"_qs, item->property("textFormat").toInt() == plainText },
            { u"objectName"_qs, item->objectName() } });
    }
    for (const QQuickItem* child : item->childItems()) {
        collectTexts(child, texts);
    }
}

} // namespace

QVariantList TestDriver::shownTexts(QQuickItem* item) const
{
    QVariantList texts;
    if (item && item->window()) {
        // Starts from the window's content item, so the whole window is searched, not only
        // `item`'s subtree.
        collectTexts(item->window()->contentItem(), texts);
    }
    return texts;
}

namespace {

// Every colour of a set, read through the properties QML reads.
QSet<QRgb> colorsOf(ColorScheme scheme)
{
    // The sender colours come straight from the palette; the rest are read from Theme while the
    // scheme is switched.
    const Palette& palette = paletteOf(scheme);
    QSet<QRgb> colors(palette.senderColors.cbegin(), palette.senderColors.cend());
    const ColorScheme inUse = currentColorScheme();
    setCurrentColorScheme(scheme); // quietly, and back before anything draws
    const QMetaObject& theme = Theme::staticMetaObject;
    const Theme reader;
    // Starting at propertyOffset reads only Theme's own properties, not those it inherits from
    // QObject.
    for (int i = theme.propertyOffset(); i < theme.propertyCount(); ++i) {
        if (theme.property(i).metaType().id() == QMetaType::QColor) {
            colors.insert(theme.property(i).read(&reader).value<QColor>().rgba());
        }
    }
    // Puts back the scheme that was in use, so callers see no change.
    setCurrentColorScheme(inUse);
    return colors;
}

// The colour properties of `object` and of the objects it owns (a border, a palette, a shape's
// paths), then of its child items.
void collectColors(const QObject* object, const QString& where, const QSet<QRgb>& stale, QSet<const QObject*>& seen,
    QStringList& found)
{
    // Objects can be reached both as children and as child items, and this guard visits each
    // object once.
    if (seen.contains(object)) {
        return;
    }
    seen.insert(object);
    const auto* item = qobject_cast<const QQuickItem*>(object);
    // A hidden item is skipped together with everything under it.
    if (item && !item->isVisible()) {
        return;
    }
    // The last few steps of the path are enough to find the item.
    const QString here = where.split(u'/').mid(std::max<qsizetype>(0, where.count(u'/') - 2)).join(u'/') + u"/"_qs
        + (object->objectName().isEmpty() ? QString::fromLatin1(object->metaObject()->className())
                                          : object->objectName());
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // A text's outline colour shows only with an outline style.
        const bool drawn = qstrcmp(property.name(), "styleColor") != 0 || object->property("style").toInt() != 0;
        if (drawn && property.metaType().id() == QMetaType::QColor) {
            const QColor color = property.read(object).value<QColor>();
            // Invalid colours are ignored; each hit is reported as "path.property #aarrggbb".
            if (color.isValid() && stale.contains(color.rgba())) {
                found.append(
                    here + u"."_qs + QString::fromLatin1(property.name()) + u" "_qs + color.name(QColor::HexArgb));
            }
        }
    }
    for (const QObject* child : object->children()) {
        collectColors(child, here, stale, seen, found);
    }
    if (item) {
        for (const QQuickItem* child : item->childItems()) {
            collectColors(child, here, stale, seen, found);
        }
    }
}

} // namespace

QStringList TestDriver::colorsLeftFrom(QQuickItem* item, int scheme) const
{
    // The stale set is every colour of `scheme` minus those the current scheme also uses, so a
    // colour shared by both schemes never counts as stale.
    const QSet<QRgb> inUse = colorsOf(currentColorScheme());
    QSet<QRgb> stale = colorsOf(static_cast<ColorScheme>(scheme));
    stale.subtract(inUse);
    // Avatars keep their colours in both sets.
    for (const QRgb avatar : display::VXColorGenerator::MATERIAL) {
        stale.remove(avatar);
    }
    QStringList found;
    QSet<const QObject*> seen;
    if (item && item->window()) {
        collectColors(item->window()->contentItem(), {}, stale, seen, found);
    }
    return found;
}

int TestDriver::refusedRequests() const
{
    // -1 when no factory was set, which keeps "not counted" apart from zero refusals.
    return networkFactory_ ? networkFactory_->refusedCount() : -1;
}

} // namespace vexora::test
