/*
 * Declares the QML-creatable controller of the QR pairing screen. Its state, state text and QR
 * source share one change signal, so QML rereads all three whenever any of them moves, while the
 * version line is fixed for the object's life. As a QQmlParserStatus it gets componentComplete
 * from the QML engine only after QML has set its properties, router among them. Beside the state
 * it keeps the awaiting-scan flag and two ScopedTimers named for refreshing the code and for
 * patience.
 */
#pragma once

#include "shell/router.h"
#include "util/clock.h"

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The QR pairing screen's state: one full-window state per lifecycle value, the timed refresh
// of an unused code, and the start of a pairing attempt when the screen opens.
class QrScreenController : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(QString stateText READ stateText NOTIFY stateChanged)
    Q_PROPERTY(QString qrSource READ qrSource NOTIFY stateChanged)
    Q_PROPERTY(QString versionLine READ versionLine CONSTANT)
    Q_PROPERTY(bool awaitingScan READ awaitingScan NOTIFY awaitingScanChanged)
    Q_PROPERTY(vexora::Router* router READ router WRITE setRouter NOTIFY routerChanged)
public:
    // Q_ENUM below exposes these names to QML, so QML compares the state property against them by
    // name rather than by number.
    enum State {
        Splash,
        Generating,
        ShowingCode,
        CodeFailed,
        PairingFailed,
        Pairing,
        Fetching,
        Home,
        Reconnecting,
        UpdateRequired,
    };
    Q_ENUM(State)

    explicit QrScreenController(QObject* parent = nullptr);

    [[nodiscard]] State state() const { return state_; }
    [[nodiscard]] QString stateText() const;
    [[nodiscard]] QString qrSource() const { return qrSource_; }
    [[nodiscard]] QString versionLine() const { return versionLine_; }
    [[nodiscard]] bool awaitingScan() const { return awaitingScan_; }
    [[nodiscard]] Router* router() const { return router_; }
    void setRouter(Router* router);

    // Left empty because there is nothing to prepare before QML assigns the properties.
    void classBegin() override { }
    void componentComplete() override;

    // Both are Q_INVOKABLE so that QML buttons can call them directly.
    Q_INVOKABLE void refreshQr();
    Q_INVOKABLE void openDownloads();

signals:
    void stateChanged();
    void awaitingScanChanged();
    void routerChanged();

private:
    void onLifeCycle(int value);
    void onQrRequestFailed();
    void onPairingFailed();
    void setState(State state);
    void stopAwaitingScan();

    // A new controller reports Splash until setState moves it.
    State state_ = Splash;
    QString qrSource_;
    QString versionLine_;
    // Starts true, so QML treats a new screen as waiting for a scan until stopAwaitingScan clears
    // it and signals the change.
    bool awaitingScan_ = true;
    // A QPointer turns null once its Router is destroyed, so router() can return null even after
    // setRouter was called.
    QPointer<Router> router_;
    ScopedTimer refreshTimer_;
    ScopedTimer patienceTimer_;
};

} // namespace vexora
