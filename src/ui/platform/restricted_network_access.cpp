#include "platform/restricted_network_access.h"

#include "util/log.h"

#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace vexora {

namespace {

// Enough of an address to tell what was asked for; the rest may be long or hostile.
constexpr qsizetype loggedUrlLength = 200;

bool isLocal(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == u"file"_qs || scheme == u"qrc"_qs || scheme == u"data"_qs;
}

// Where a refused request went, without user name, password, query or fragment (which may carry
// credentials), percent-encoded so it stays on one line.
QString loggedAddress(const QUrl& url)
{
    const QUrl shown = url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
    return QString::fromLatin1(shown.toEncoded().left(loggedUrlLength));
}

// A reply that has already failed: it never touches the network.
class RefusedReply final : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        setError(ContentAccessDenied, u"The screens fetch nothing over the network"_qs);
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setFinished(true);
        // Callers connect after the reply is returned.
        QTimer::singleShot(0, this, [this] {
            emit errorOccurred(ContentAccessDenied);
            emit finished();
        });
    }

    void abort() override { }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class RestrictedNetworkAccessManager final : public QNetworkAccessManager {
public:
    RestrictedNetworkAccessManager(std::shared_ptr<std::atomic<int>> refused, QObject* parent)
        : QNetworkAccessManager(parent)
        , refused_(std::move(refused))
    {
    }

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override
    {
        if (isLocal(request.url())) {
            return QNetworkAccessManager::createRequest(operation, request, data);
        }
        // Counted after the line is written: whoever sees the count (another thread) sees the line.
        qCInfo(lcPlatform).noquote() << u"Refused a network request of the screens: "_qs + loggedAddress(request.url());
        ++*refused_;
        return new RefusedReply(operation, request, this);
    }

private:
    std::shared_ptr<std::atomic<int>> refused_;
};

} // namespace

RestrictedNetworkAccessFactory::RestrictedNetworkAccessFactory()
    : refused_(std::make_shared<std::atomic<int>>(0))
{
}

QNetworkAccessManager* RestrictedNetworkAccessFactory::create(QObject* parent)
{
    return new RestrictedNetworkAccessManager(refused_, parent);
}

} // namespace vexora
