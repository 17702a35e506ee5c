#pragma once

#include <QQmlNetworkAccessManagerFactory>

#include <atomic>
#include <memory>

namespace vexora {

// The network access of the QML engine. No screen fetches anything over the network by design:
// avatars and media come through image providers with their own clients, local files through
// "file:", the screens themselves through "qrc:". So managers made here serve those local
// schemes (and "data:") and refuse every other request with one log line, as a second wall
// behind plain-text items: a name or text taken as markup can then not make the desktop fetch
// an address a sender chose.
class RestrictedNetworkAccessFactory final : public QQmlNetworkAccessManagerFactory {
public:
    RestrictedNetworkAccessFactory();

    // Called by the engine, possibly on its loader thread.
    QNetworkAccessManager* create(QObject* parent) override;

    // How many requests the managers of this factory have refused so far.
    [[nodiscard]] int refusedCount() const { return refused_->load(); }

private:
    std::shared_ptr<std::atomic<int>> refused_;
};

} // namespace vexora
