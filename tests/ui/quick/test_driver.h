#pragma once

#include "fakes/installation.h"
#include "fakes/session_fixture.h"
#include "media/content_checks.h"
#include "media/file_sends.h"
#include "shell/router.h"
#include "transfer/download_register.h"

#include "platform/desktop_color_scheme.h"

#include <QObject>
#include <QQuickItem>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUrl>
#include <QVariantList>

#include <memory>

namespace vexora {
class RestrictedNetworkAccessFactory;
}

namespace vexora::test {

// Plays the session and the pairing API for the screens: a fresh session on virtual time per
// test, lifecycle values through the controller's own entry points, and the conversations. The
// downloads and content checks last for the whole run, as a process's do.
class TestDriver final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int qrRequests READ qrRequests NOTIFY changed)
    Q_PROPERTY(QStringList openedUrls READ openedUrls NOTIFY changed)
    Q_PROPERTY(bool answerQrRequests MEMBER answerQrRequests_)
    // A local HTTP listener that counts the connections made to it: what a hostile name points at.
    Q_PROPERTY(int listenerPort READ listenerPort CONSTANT)
public:
    TestDriver();
    ~TestDriver() override;

    [[nodiscard]] int qrRequests() const { return qrRequests_; }
    [[nodiscard]] QStringList openedUrls() const { return openedUrls_; }
    [[nodiscard]] SessionFixture& session() const { return *session_; }

    Q_INVOKABLE void reset();
    Q_INVOKABLE void lifecycle(int value);
    Q_INVOKABLE void deliverCode(const QString& qr, bool updateAvailable = false);
    Q_INVOKABLE void failQrRequest();
    Q_INVOKABLE void failPairing();
    Q_INVOKABLE void advanceSeconds(int seconds);
    // Returns the conversation's uid.
    Q_INVOKABLE QString addConversation(const QString& name, bool isGroup, int messages, int unread);
    Q_INVOKABLE void notifyList();
    Q_INVOKABLE void setContacts(const QStringList& names);
    // Opens the chat named `name` as the master page would.
    Q_INVOKABLE void openConversation(vexora::Router* router, const QString& name);
    Q_INVOKABLE void setServer(const QString& name, const QString& serverName, const QString& orgName);
    // The phone's answer to a group details request; each participant a map of name, pin,
    // inRoster and isAdmin.
    Q_INVOKABLE void deliverGroupDetails(const QString& groupName, const QVariantList& participants);
    Q_INVOKABLE [[nodiscard]] QString currentUid() const;
    Q_INVOKABLE [[nodiscard]] int registrySize() const;

    // --- An open conversation ---
    Q_INVOKABLE void openConversation(const QString& uid);
    // A received message quoting the message `quotedIndex` rows from the newest (newest first).
    Q_INVOKABLE void addQuotingMessage(const QString& uid, const QString& text, int quotedIndex);
    Q_INVOKABLE void addReceivedMessage(const QString& uid, const QString& text);
    // The names of the accessible tree under `item`'s window, as a screen reader reads them,
    // each as "<role number>:<name>".
    Q_INVOKABLE [[nodiscard]] QStringList accessibleNames(QQuickItem* item) const;
    // One of the user's own messages, settled with the phone's `status` (9 read, 8 delivered,
    // 10 sent), or still being sent when `pending`.
    Q_INVOKABLE void addSentMessage(const QString& uid, const QString& text, int status, bool pending = false);
    // As a new message from the phone: added, the list re-sorted and told.
    Q_INVOKABLE void receiveNewMessage(const QString& uid, const QString& text);
    // The unread divider the phone's data places above the unread messages.
    Q_INVOKABLE void placeUnreadMarker(const QString& uid);
    Q_INVOKABLE [[nodiscard]] int messageCount(const QString& uid) const;
    Q_INVOKABLE [[nodiscard]] int unreadCount(const QString& uid) const;
    // The mute state as the phone's roster reports it.
    Q_INVOKABLE void setMuted(const QString& uid, bool muted);
    // The type bytes of every command the desktop has published so far.
    Q_INVOKABLE [[nodiscard]] QList<int> sentTypes() const;
    // The text of the newest message the desktop has published.
    Q_INVOKABLE [[nodiscard]] QString lastSentText() const;

    // --- Attachments ---
    // A file of `size` bytes in a folder of the test run; its URL.
    Q_INVOKABLE [[nodiscard]] QUrl writeFile(const QString& name, int size);
    // Where a file `name` of the test run's folder would be; nothing is written.
    Q_INVOKABLE [[nodiscard]] QUrl fileUrl(const QString& name) const;
    // The content of a local file as text; empty when there is no such file.
    Q_INVOKABLE [[nodiscard]] QString readFile(const QUrl& url) const;
    // Uploads of this dialog go to a server that takes the connection and never answers, so the
    // dialog stays in "Uploading" for as long as the test looks.
    Q_INVOKABLE void stallUploads(QObject* uploadDialogController);
    // A received file message whose descriptor is complete but whose object exists nowhere.
    Q_INVOKABLE void addFileMessage(
        const QString& uid, int kind, const QString& name, int size, const QString& caption);
    // A received file message whose file is already downloaded, holding `content`.
    Q_INVOKABLE void addReadyFileMessage(const QString& uid, int kind, const QString& name, const QString& content);
    // A received photo of `width` × `height` pixels (PNG), already downloaded.
    Q_INVOKABLE void addReadyPhotoMessage(
        const QString& uid, const QString& name, int width, int height, const QString& caption);
    // The local files handed to the desktop's default application.
    Q_INVOKABLE [[nodiscard]] QStringList openedFiles() const { return openedFiles_; }
    // The name a tile shows for a file named `name`.
    Q_INVOKABLE [[nodiscard]] QString tileName(const QString& name) const;

    // --- What the screens show and fetch ---
    // A received group message from `sender`, quoting the conversation's newest message when
    // `quoting`.
    Q_INVOKABLE void addGroupMessage(const QString& uid, const QString& sender, const QString& text, bool quoting);
    // Every text item in `item`'s window (popups included), as maps of text and plain (true when
    // the item takes its text as plain text).
    Q_INVOKABLE [[nodiscard]] QVariantList shownTexts(QQuickItem* item) const;
    [[nodiscard]] int listenerPort() const { return listener_.serverPort(); }
    Q_INVOKABLE [[nodiscard]] int listenerConnections() const { return listenerConnections_; }
    // Requests the screens' network access refused since the process started.
    Q_INVOKABLE [[nodiscard]] int refusedRequests() const;

    // --- Settings ---
    // The settings file of this test, as written so far.
    Q_INVOKABLE [[nodiscard]] QString settingsFileText() const;
    Q_INVOKABLE [[nodiscard]] bool autostartEntryExists() const;
    // Every colour of a shown item in `item`'s window (popups included) that belongs to the set
    // of `scheme` and not to the set in use, with the item and property that hold it.
    Q_INVOKABLE [[nodiscard]] QStringList colorsLeftFrom(QQuickItem* item, int scheme) const;
    void setNetworkFactory(const RestrictedNetworkAccessFactory* factory) { networkFactory_ = factory; }

signals:
    void changed();

private slots:
    void openFile(const QUrl& url) { openedFiles_.append(url.toLocalFile()); }

private:
    [[nodiscard]] static ConversationPtr byName(const QString& name);
    void addReadyFile(const QString& uid, int kind, const QString& name, const QByteArray& bytes,
        const std::optional<QString>& caption);
    void installFreshSettings();

    // First, so that they go last: no tile or session may outlive them.
    Installation<DownloadRegister> downloads_;
    Installation<ContentChecks> contentChecks_;
    Installation<FileSends> fileSends_;
    std::unique_ptr<SessionFixture> session_;
    int qrRequests_ = 0;
    int nextPin_ = 100;
    bool answerQrRequests_ = true;
    QStringList openedUrls_;
    QTemporaryDir files_;
    QTcpServer listener_;
    QTcpServer stallingServer_; // keeps every connection open, silent
    QStringList openedFiles_;
    int listenerConnections_ = 0;
    const RestrictedNetworkAccessFactory* networkFactory_ = nullptr;
    // No desktop portal in this world: the platform theme (light) stands for the desktop.
    DesktopColorScheme desktopScheme_ { QDBusConnection(u"no bus"_qs) };
};

} // namespace vexora::test
