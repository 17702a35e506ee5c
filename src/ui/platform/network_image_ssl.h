#pragma once

#include <QQuickAsyncImageProvider>
#include <QSslConfiguration>

#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace vexora {

// Avatar pictures through the pairing's mutual-TLS client: "image://avatar/<address>" (the
// address percent-encoded). The address is the whole identity of a picture, so equal addresses
// share the engine's cached copy. A picture that cannot be fetched or decoded yields none, and
// the avatar keeps its initials.
class NetworkImageSSL final : public QQuickAsyncImageProvider {
public:
    // The TLS material of the current pairing, read on the UI thread for every fetch; nothing
    // is fetched while there is none.
    using TlsSource = std::function<std::optional<QSslConfiguration>()>;

    explicit NetworkImageSSL(TlsSource tls);
    ~NetworkImageSSL() override;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    // The client configuration of the current pairing in MasterController.
    [[nodiscard]] static std::optional<QSslConfiguration> pairingTls();

private:
    TlsSource tls_;
    QNetworkAccessManager* network_;
};

} // namespace vexora
