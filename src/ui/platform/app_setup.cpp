/*
 * Performs the one-time application setup: fonts with an emoji fallback, the engine's image
 * providers and its limit on image decoding, an engine network factory shared by the whole
 * process, and the size and position of the first window.
 */
#include "platform/app_setup.h"

#include "platform/emoji_image_provider.h"
#include "platform/icon_font.h"
#include "platform/network_image_ssl.h"
#include "platform/qr_image_provider.h"
#include "platform/restricted_network_access.h"
#include "platform/thumbnail_image_provider.h"
#include "rules/image_zoom.h"

#include <QCursor>
#include <QFont>
#include <QGuiApplication>
#include <QImageReader>
#include <QQmlEngine>
#include <QScreen>
#include <QWindow>

namespace vexora {

namespace {

constexpr QSize initialSize(1000, 700);
constexpr QSize minimumSize(800, 600);

} // namespace

void installFonts()
{
    // Characters that Noto Sans lacks are then looked up in Noto Color Emoji.
    QFont::insertSubstitution(u"Noto Sans"_qs, u"Noto Color Emoji"_qs);
    QGuiApplication::setFont(QFont(u"Noto Sans"_qs));
    installIconFont();
}

void registerImageProviders(QQmlEngine& engine)
{
    // The engine takes ownership of each provider, so the raw new here is freed together with the
    // engine.
    engine.addImageProvider(u"qr"_qs, new QrImageProvider);
    engine.addImageProvider(u"avatar"_qs, new NetworkImageSSL(&NetworkImageSSL::pairingTls));
    engine.addImageProvider(u"thumbnail"_qs, new ThumbnailImageProvider);
    engine.addImageProvider(u"emoji"_qs, new EmojiImageProvider);
    keepEmojiInCopiedText();
    QImageReader::setAllocationLimit(zoom::decodeAllocationLimitMb);
}

const RestrictedNetworkAccessFactory& restrictNetworkAccess(QQmlEngine& engine)
{
    // As a function-local static it is built on the first call, shared by every engine passed in,
    // and outlives them all.
    static RestrictedNetworkAccessFactory factory;
    engine.setNetworkAccessManagerFactory(&factory);
    return factory;
}

void placeWindow(QWindow& window)
{
    // Clears any maximised or full-screen state first, so that the resize below takes effect.
    window.setWindowStates(Qt::WindowNoState);
    window.setMinimumSize(minimumSize);
    window.resize(initialSize);
    // Uses the screen under the pointer, falls back to the primary screen, and skips placement
    // entirely when neither exists.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (screen) {
        window.setScreen(screen);
        // Example: on an available area of 1920 × 1080 at the origin, the centre is (959, 539),
        // which puts the 1000 × 700 frame's top-left corner at (460, 190).
        QRect frame(QPoint(), initialSize);
        frame.moveCenter(screen->availableGeometry().center());
        window.setPosition(frame.topLeft());
    }
}

} // namespace vexora
