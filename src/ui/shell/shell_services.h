#pragma once

#include "util/installed.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace vexora {

class Scheduler;

// What the screens need from the composition root besides the session: the scheduler for their
// timers and "now", the start of a pairing attempt, the way to open a web page, and the
// application's version. main installs the real ones; tests install their own.
class ShellServices final : public QObject, public Installable<ShellServices> {
    Q_OBJECT
public:
    using QrRequester = std::function<void()>;
    using UrlOpener = std::function<bool(const QUrl&)>;

    ShellServices(Scheduler& scheduler, QrRequester requestQr, UrlOpener openUrl, QObject* parent = nullptr);

    [[nodiscard]] Scheduler& scheduler() const { return scheduler_; }
    void requestQr() const;
    // Opens an address with the desktop's default handler; false when it could not.
    [[nodiscard]] bool openUrl(const QUrl& address) const { return openUrl_ && openUrl_(address); }
    // Opens the downloads page in the browser, or writes "Could not launch <address>".
    void openDownloadsPage() const;

    QString appVersion;
    QString buildNumber;
    QString downloadsUrl;

signals:
    // A pairing attempt ended before its code could be shown.
    void qrRequestFailed();
    // A pairing attempt ended for good, also after its code was shown (refused certificate,
    // unusable phone key).
    void pairingFailed();

private:
    friend class Installable<ShellServices>;
    static std::unique_ptr<ShellServices> makeInert();

    Scheduler& scheduler_;
    QrRequester requestQr_;
    UrlOpener openUrl_;
};

} // namespace vexora
