#include "platform/emoji_image_provider.h"

#include "rules/emoji_images.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace vexora {

namespace {

bool ownedByUs(const QClipboard& clipboard, QClipboard::Mode mode)
{
    switch (mode) {
    case QClipboard::Clipboard:
        return clipboard.ownsClipboard();
    case QClipboard::Selection:
        return clipboard.ownsSelection();
    case QClipboard::FindBuffer:
        return clipboard.ownsFindBuffer();
    }
    return false;
}

void restoreEmoji(QClipboard::Mode mode)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Another program's copy is never read (asking its owner for the data can take seconds): only
    // what this program owns or, where the platform cannot tell, a copy made while it has the focus.
    if (!ownedByUs(*clipboard, mode) && QGuiApplication::focusWindow() == nullptr) {
        return;
    }
    const QMimeData* data = clipboard->mimeData(mode);
    if (!data || !data->hasHtml() || !data->text().contains(QChar::ObjectReplacementCharacter)) {
        return;
    }
    const QString html = data->html();
    if (!html.contains(u"image://emoji/"_qs)) {
        return;
    }
    auto* restored = new QMimeData;
    restored->setHtml(html);
    restored->setText(plainTextOfRichText(html));
    clipboard->setMimeData(restored, mode); // changes the clipboard again, now without U+FFFC
}

} // namespace

EmojiImageProvider::EmojiImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage EmojiImageProvider::requestImage(const QString& id, QSize* size, const QSize& /*requestedSize*/)
{
    const QString emoji = emojiOfImageKey(id);
    if (emoji.isEmpty()) {
        qWarning().noquote() << "No emoji is named" << id.left(80);
        return {};
    }
    QImage image = drawEmoji(emoji, qGuiApp->devicePixelRatio());
    if (size) {
        *size = image.deviceIndependentSize().toSize();
    }
    return image;
}

void keepEmojiInCopiedText()
{
    static const bool connected
        = QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, qGuiApp, &restoreEmoji);
    Q_UNUSED(connected)
}

} // namespace vexora
