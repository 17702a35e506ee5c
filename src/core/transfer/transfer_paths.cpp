#include "transfer/transfer_paths.h"

#include <vexora/build_settings.h>

#include <QDir>

#include <algorithm>
#include <stdexcept>

namespace vexora {

QString transferFolderPath()
{
    const QDir temp(QDir::tempPath());
    const QString name = QStringLiteral("VexoraDesktop");
    if (!temp.exists(name) && !temp.mkdir(name)) {
        throw std::runtime_error("cannot create the transfer folder in " + QDir::tempPath().toStdString());
    }
    return temp.filePath(name);
}

QUrl defaultObjectServerUrl()
{
    return objectServerRoot(QUrl(QString::fromUtf8(build::objectServerUrl)));
}

QUrl objectServerRoot(const QUrl& base)
{
    QUrl root = base.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment);
    root.setPath(QStringLiteral("/"));
    return root;
}

QUrl objectDownloadUrl(const QUrl& base, const QString& mediaUrl)
{
    return QUrl(objectServerRoot(base).toString() + mediaUrl);
}

QString downloadFileName(const QString& fileName, const QByteArray& checksum)
{
    // Found without a regular expression: one refuses text with a lone surrogate and would keep
    // the separators in.
    const QString last = fileName.mid(std::max(fileName.lastIndexOf(u'/'), fileName.lastIndexOf(u'\\')) + 1);
    const bool usable = !last.isEmpty() && last != u"."_qs && last != u".."_qs && !last.contains(QChar(0));
    return usable ? last : QString::fromLatin1(checksum.toHex());
}

} // namespace vexora
