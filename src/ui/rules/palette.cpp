/*
 * Defines the light and dark colour sets, the process-wide choice between them, and their mapping
 * onto Qt's control palette. It also lists the text roles drawn on each ground role so that their
 * contrast can be measured. `darkPalette` starts as a copy of `lightPalette` and overrides most
 * roles; the five it does not set (`onAccentOutline`, `viewerDim`, `textOutline`, `searchMark`,
 * `unnamedAvatar`) keep their light values. `paletteOf` builds each set once and hands out
 * references. `textsOnGrounds` expands the groups of `drawnTogether` into named pairs, and
 * `contrastRatio` first composites any translucent colour onto what lies beneath it and then
 * compares luminances.
 */
#include "rules/palette.h"

#include "util/auto_link.h"

#include <cmath>

namespace vexora {

Palette lightPalette()
{
    // Colours made with a fractional alpha are washes. They show whatever lies under them, which
    // is why the contrast check lays them onto a ground before measuring.
    Palette p;
    p.accent = QColor(0x23, 0x5A, 0x71);
    p.accentDeep = QColor(0x11, 0x2F, 0x3B);
    p.accentWash = QColor::fromRgbF(0.14f, 0.35f, 0.44f, 0.12f);
    // `accentText` is its own role even though it equals `accent` here: it is measured as a page
    // text, while `accent` is measured as a ground.
    p.accentText = p.accent;
    p.onAccent = QColor(Qt::white);
    // Text on the accent is white at decreasing opacity, giving several levels of emphasis.
    p.onAccentAction = QColor::fromRgbF(1, 1, 1, 0.7f);
    p.onAccentSecondary = QColor::fromRgbF(1, 1, 1, 0.54f);
    p.onAccentHint = QColor::fromRgbF(1, 1, 1, 0.38f);
    p.onAccentOutline = QColor::fromRgbF(1, 1, 1, 0.6f);
    p.veil = QColor::fromRgbF(1, 1, 1, 0.7f);
    p.viewerDim = QColor::fromRgbF(0, 0, 0, 0.94f);
    p.info = QColor(0x19, 0x76, 0xD2);
    p.infoText = p.info;
    // The link colour is parsed from the name that util/auto_link.h declares instead of being
    // written out again here.
    p.link = QColor(QString::fromUtf16(linkColorName));
    p.codeGround = QColor(Qt::white);
    p.onCodeGround = QColor::fromRgbF(0, 0, 0, 0.54f);
    p.surface = QColor(Qt::white);
    p.listGround = QColor(0xFA, 0xFA, 0xFA);
    p.panelGround = QColor(0xF5, 0xF5, 0xF5);
    p.fieldGround = QColor(0xF2, 0xF2, 0xF2);
    p.hoverRow = QColor(0xF0, 0xF0, 0xF0);
    p.selectedRow = QColor(0xE0, 0xE0, 0xE0);
    p.toggledGround = QColor(0xCF, 0xD8, 0xDC);
    p.chatGround = QColor(0xEC, 0xE5, 0xDD);
    p.hoverWash = QColor::fromRgbF(0, 0, 0, 0.08f);
    p.hintGround = QColor::fromRgbF(0, 0, 0, 0.12f);
    p.toastGround = QColor(0x42, 0x42, 0x42);
    p.placeholder = QColor(0xE0, 0xE0, 0xE0);
    p.placeholderIcon = QColor(0xBD, 0xBD, 0xBD);
    p.textEmphasis = QColor(Qt::black);
    p.textStrong = QColor(0x21, 0x21, 0x21);
    p.text = QColor::fromRgbF(0, 0, 0, 0.87f);
    p.textMedium = QColor(0x42, 0x42, 0x42);
    p.textSecondary = QColor::fromRgbF(0, 0, 0, 0.54f);
    p.textHint = QColor::fromRgbF(0, 0, 0, 0.38f);
    p.textMuted = QColor(0x80, 0x80, 0x80);
    p.textOutline = QColor::fromRgba(0x80000000);
    p.icon = QColor(0x61, 0x61, 0x61);
    p.iconStrong = QColor(0x42, 0x42, 0x42);
    p.sendAction = QColor(0x2E, 0x7D, 0x32);
    p.divider = QColor::fromRgbF(0, 0, 0, 0.12f);
    p.rowDivider = QColor::fromRgbF(0, 0, 0, 0.3f);
    p.listDivider = QColor(0xEE, 0xEE, 0xEE);
    p.barDivider = QColor(0xD0, 0xD0, 0xD0);
    p.outline = QColor(0xE0, 0xE0, 0xE0);
    p.fieldBorder = QColor(0xBD, 0xBD, 0xBD);
    p.chipBorder = QColor::fromRgba(0x1F000000);
    p.panelShadow = QColor::fromRgbF(0, 0, 0, 0.2f);
    p.buttonShadow = QColor::fromRgbF(0, 0, 0, 0.25f);
    p.receivedBubble = QColor(Qt::white);
    p.sentBubble = QColor(0xDC, 0xF8, 0xC6);
    // Both highlighted bubbles are translucent in this set. The "message" group lays them on
    // `chatGround` before it measures text on them.
    p.receivedBubbleHighlighted = QColor::fromRgbF(1, 1, 1, 0.24f);
    p.sentBubbleHighlighted = QColor::fromRgbF(0.38f, 0.49f, 0.55f, 0.4f);
    p.quoteGround = QColor::fromRgbF(0.87f, 0.86f, 0.82f, 0.5f);
    p.unreadCard = QColor(Qt::white);
    p.unreadBand = QColor::fromRgbF(1, 1, 1, 0.4f);
    p.noticeCard = QColor(0xFE, 0xF3, 0xC5);
    p.statusCard = QColor(0xE1, 0xF3, 0xFB);
    p.searchMark = QColor(0xFF, 0xD5, 0x4F);
    p.onSearchMark = QColor(0x21, 0x21, 0x21);
    p.tickNeutral = QColor(Qt::gray);
    p.tickRead = QColor(0x4F, 0xC3, 0xF7);
    p.tickFailed = QColor(Qt::red);
    p.success = QColor(0x00, 0x80, 0x00);
    p.online = QColor(0x43, 0xA0, 0x47);
    p.offline = QColor(0xE5, 0x39, 0x35);
    p.error = QColor(0xD3, 0x2F, 0x2F);
    p.alert = QColor(0xD5, 0x00, 0x00);
    p.alertGround = QColor(0xFF, 0xEB, 0xEE);
    p.progressWorking = QColor(0xFF, 0xC1, 0x07);
    p.progressSending = QColor(0x4C, 0xAF, 0x50);
    p.mediaRing = QColor(0x9E, 0x9E, 0x9E);
    p.mediaRingTrack = QColor::fromRgbF(1, 1, 1, 0.4f);
    p.playOnPreview = QColor(0x9E, 0x9E, 0x9E);
    p.playOnBlank = QColor(0xEE, 0xEE, 0xEE);
    p.fileOther = QColor(0x9E, 0x9E, 0x9E);
    p.filePdf = QColor(0xF4, 0x43, 0x36);
    p.fileDocument = QColor(0x03, 0xA9, 0xF4);
    p.fileSpreadsheet = QColor(0x8B, 0xC3, 0x4A);
    p.fileArchive = QColor(0x79, 0x55, 0x48);
    p.fileAudio = QColor(0x8B, 0xC3, 0x4A);
    // Each entry is an opaque `QRgb`, written 0xAARRGGBB. Both sets hold thirteen entries, so a
    // position chosen in one exists in the other.
    p.senderColors = {
        0xFFBA68C8,
        0xFF9575CD,
        0xFF7986CB,
        0xFF64B5F6,
        0xFF4FC3F7,
        0xFF4DD0E1,
        0xFF4DB6AC,
        0xFF81C784,
        0xFFAED581,
        0xFFFF8A65,
        0xFFD4E157,
        0xFFFFB74D,
        0xFF90A4AE,
    };
    p.unnamedAvatar = QColor(0x79, 0x86, 0xCB);
    return p;
}

Palette darkPalette()
{
    // Every role set below replaces its light value, and any role not set keeps it.
    Palette p = lightPalette();
    p.accent = QColor(0x23, 0x6A, 0x82);
    p.accentDeep = QColor(0x17, 0x3F, 0x4E);
    p.accentWash = QColor::fromRgbF(0.14f, 0.42f, 0.51f, 0.25f);
    // A light `accentText` is kept apart from the dark `accent`. The first is checked as text on
    // the page grounds and the second as a ground under the `onAccent` texts.
    p.accentText = QColor(0x7C, 0xC8, 0xE0);
    // A touch softer than white, which glares on dark grounds.
    p.onAccent = QColor(0xF5, 0xF7, 0xF8);
    p.onAccentAction = QColor::fromRgbF(1, 1, 1, 0.85f);
    p.onAccentSecondary = QColor::fromRgbF(1, 1, 1, 0.85f);
    p.onAccentHint = QColor::fromRgbF(1, 1, 1, 0.82f);
    p.veil = QColor::fromRgbF(0.06f, 0.09f, 0.11f, 0.85f);
    p.info = QColor(0x1E, 0x6B, 0xB8);
    p.infoText = QColor(0x64, 0xB5, 0xF6);
    p.link = QColor(0x8C, 0xC8, 0xFF);
    // The pairing code's ground stays nearly white in both schemes, with dark text on it.
    p.codeGround = QColor(0xF7, 0xF8, 0xF8);
    p.onCodeGround = QColor(0x52, 0x52, 0x52);
    p.surface = QColor(0x1E, 0x27, 0x2C);
    p.listGround = QColor(0x17, 0x20, 0x26);
    p.panelGround = QColor(0x22, 0x2D, 0x33);
    p.fieldGround = QColor(0x2A, 0x36, 0x3D);
    p.hoverRow = QColor(0x26, 0x32, 0x3A);
    p.selectedRow = QColor(0x2F, 0x3E, 0x47);
    p.toggledGround = QColor(0x35, 0x50, 0x5C);
    p.chatGround = QColor(0x0F, 0x17, 0x1C);
    p.hoverWash = QColor::fromRgbF(1, 1, 1, 0.08f);
    p.hintGround = QColor::fromRgbF(1, 1, 1, 0.12f);
    p.toastGround = QColor(0x3A, 0x47, 0x4F);
    p.placeholder = QColor(0x2A, 0x36, 0x3D);
    p.placeholderIcon = QColor(0x5B, 0x6B, 0x74);
    p.textEmphasis = QColor(0xF7, 0xF9, 0xFA);
    p.textStrong = QColor(0xE9, 0xED, 0xEF);
    p.text = QColor(0xDD, 0xE3, 0xE6);
    p.textMedium = QColor(0xC4, 0xCD, 0xD2);
    p.textSecondary = QColor(0xA8, 0xB4, 0xBB);
    p.textHint = QColor(0x95, 0xA3, 0xAB);
    p.textMuted = QColor(0xA7, 0xB4, 0xBB);
    p.icon = QColor(0xAE, 0xBA, 0xC1);
    p.iconStrong = QColor(0xD1, 0xD8, 0xDB);
    p.sendAction = QColor(0x5D, 0xBB, 0x63);
    p.divider = QColor::fromRgbF(1, 1, 1, 0.12f);
    p.rowDivider = QColor::fromRgbF(1, 1, 1, 0.16f);
    p.listDivider = QColor(0x2A, 0x35, 0x3B);
    p.barDivider = QColor(0x34, 0x42, 0x4A);
    p.outline = QColor(0x3A, 0x47, 0x4F);
    p.fieldBorder = QColor(0x4F, 0x5F, 0x68);
    p.chipBorder = QColor::fromRgbF(1, 1, 1, 0.2f);
    p.panelShadow = QColor::fromRgbF(0, 0, 0, 0.5f);
    p.buttonShadow = QColor::fromRgbF(0, 0, 0, 0.5f);
    p.receivedBubble = QColor(0x20, 0x2C, 0x33);
    p.sentBubble = QColor(0x0E, 0x3D, 0x2C);
    // Unlike the light set, the highlighted bubbles here are opaque, so `chatGround` under them
    // does not change their measured contrast.
    p.receivedBubbleHighlighted = QColor(0x2A, 0x3F, 0x4B);
    p.sentBubbleHighlighted = QColor(0x15, 0x4A, 0x3A);
    p.quoteGround = QColor::fromRgbF(0, 0, 0, 0.28f);
    p.unreadCard = QColor(0x26, 0x35, 0x3D);
    p.unreadBand = QColor::fromRgbF(1, 1, 1, 0.06f);
    p.noticeCard = QColor(0x4A, 0x3F, 0x1C);
    p.statusCard = QColor(0x1D, 0x3A, 0x47);
    p.onSearchMark = QColor(0x1A, 0x1A, 0x1A);
    p.tickNeutral = QColor(0x86, 0x96, 0xA0);
    p.tickRead = QColor(0x53, 0xBD, 0xEB);
    p.tickFailed = QColor(0xF1, 0x5C, 0x5C);
    p.success = QColor(0x8E, 0xD0, 0x91);
    p.online = QColor(0x66, 0xBB, 0x6A);
    p.offline = QColor(0xEF, 0x53, 0x50);
    p.error = QColor(0xF2, 0x8B, 0x82);
    p.alert = QColor(0xFF, 0x8A, 0x80);
    p.alertGround = QColor(0x3B, 0x22, 0x25);
    p.progressWorking = QColor(0xFF, 0xCA, 0x28);
    p.progressSending = QColor(0x66, 0xBB, 0x6A);
    p.mediaRing = QColor(0x9E, 0xA9, 0xAF);
    p.mediaRingTrack = QColor::fromRgbF(1, 1, 1, 0.3f);
    p.playOnPreview = QColor(0xDD, 0xE3, 0xE6);
    p.playOnBlank = QColor(0x5B, 0x6B, 0x74);
    p.fileOther = QColor(0x8A, 0x97, 0x9E);
    p.filePdf = QColor(0xEF, 0x6C, 0x60);
    p.fileDocument = QColor(0x4F, 0xC3, 0xF7);
    p.fileSpreadsheet = QColor(0x9C, 0xCC, 0x65);
    p.fileArchive = QColor(0xA1, 0x88, 0x7F);
    p.fileAudio = QColor(0x9C, 0xCC, 0x65);
    // The same hues as the light set, lighter, so a name reads on a dark bubble.
    p.senderColors = {
        0xFFCE93D8,
        0xFFB39DDB,
        0xFF9FA8DA,
        0xFF90CAF9,
        0xFF81D4FA,
        0xFF80DEEA,
        0xFF80CBC4,
        0xFFA5D6A7,
        0xFFC5E1A5,
        0xFFFFAB91,
        0xFFE6EE9C,
        0xFFFFCC80,
        0xFFB0BEC5,
    };
    return p;
}

const Palette& paletteOf(ColorScheme scheme)
{
    // Function-local statics are built once, on the first call, and both sets are built then
    // whichever is asked for. The references returned stay valid for the rest of the program.
    static const Palette light = lightPalette();
    static const Palette dark = darkPalette();
    return scheme == ColorScheme::Dark ? dark : light;
}

namespace {

ColorScheme& schemeInUse()
{
    // The scheme is held in a function-local static, which starts as Light and can be read before
    // any call to `setCurrentColorScheme`.
    static ColorScheme scheme = ColorScheme::Light;
    return scheme;
}

} // namespace

const Palette& currentPalette()
{
    // The set is chosen anew on each call. A reference taken before a scheme change keeps pointing
    // at the old set.
    return paletteOf(schemeInUse());
}

ColorScheme currentColorScheme()
{
    return schemeInUse();
}

void setCurrentColorScheme(ColorScheme scheme)
{
    schemeInUse() = scheme;
}

ColorScheme schemeFor(Appearance appearance, ColorScheme desktop)
{
    // An explicit Light or Dark overrides the desktop. System, and any value outside the enum's
    // cases, follows `desktop`.
    switch (appearance) {
    case Appearance::Light:
        return ColorScheme::Light;
    case Appearance::Dark:
        return ColorScheme::Dark;
    case Appearance::System:
        break;
    }
    return desktop;
}

QPalette controlsPalette(const Palette& palette)
{
    // A default-constructed `QPalette` supplies every role not set below.
    QPalette controls;
    // `setColor` without a colour group sets the role in every group.
    controls.setColor(QPalette::Window, palette.surface);
    controls.setColor(QPalette::WindowText, palette.textEmphasis);
    controls.setColor(QPalette::Base, palette.surface);
    controls.setColor(QPalette::AlternateBase, palette.listGround);
    controls.setColor(QPalette::Text, palette.textStrong);
    controls.setColor(QPalette::PlaceholderText, palette.textSecondary);
    controls.setColor(QPalette::Button, palette.fieldGround);
    controls.setColor(QPalette::ButtonText, palette.textEmphasis);
    controls.setColor(QPalette::BrightText, palette.onAccent);
    controls.setColor(QPalette::Highlight, palette.accent);
    controls.setColor(QPalette::HighlightedText, palette.onAccent);
    controls.setColor(QPalette::Link, palette.link);
    controls.setColor(QPalette::LinkVisited, palette.link);
    controls.setColor(QPalette::ToolTipBase, palette.toastGround);
    controls.setColor(QPalette::ToolTipText, palette.onAccent);
    controls.setColor(QPalette::Light, palette.surface);
    controls.setColor(QPalette::Midlight, palette.hoverRow);
    controls.setColor(QPalette::Mid, palette.fieldBorder);
    controls.setColor(QPalette::Dark, palette.textSecondary);
    controls.setColor(QPalette::Shadow, palette.buttonShadow);
    // These Disabled overrides must come after the all-group calls above, or those calls would
    // overwrite them.
    controls.setColor(QPalette::Disabled, QPalette::WindowText, palette.textHint);
    controls.setColor(QPalette::Disabled, QPalette::ButtonText, palette.textHint);
    controls.setColor(QPalette::Disabled, QPalette::Text, palette.textHint);
    return controls;
}

namespace {

// A group of texts that are all drawn on each of a group of grounds.
struct TextsOnGrounds {
    // Every text in `texts` is checked on every ground in `grounds`. `under` is what a translucent
    // ground is laid on, and it defaults to `surface`.
    QString what;
    QList<std::pair<QString, QColor Palette::*>> texts;
    QList<std::pair<QString, QColor Palette::*>> grounds;
    QColor Palette::*under = &Palette::surface;
};

// Pairs the stringised role name with a pointer to that member, so a check can both label a pair
// and read the colour from either palette.
#define VX_ROLE(name)                                                                                                  \
    std::pair<QString, QColor Palette::*>                                                                              \
    {                                                                                                                  \
        QStringLiteral(#name), &Palette::name                                                                          \
    }

QList<TextsOnGrounds> drawnTogether()
{
    // The groups below expand to 92 text-on-ground pairs. For example, the "page" group gives 7
    // texts on 6 grounds, or 42, and "message" gives 4 texts on 4 bubbles, or 16.
    const QList pageTexts { VX_ROLE(textEmphasis), VX_ROLE(textStrong), VX_ROLE(text), VX_ROLE(textMedium),
        VX_ROLE(textSecondary), VX_ROLE(textMuted), VX_ROLE(accentText) };
    const QList pageGrounds { VX_ROLE(surface), VX_ROLE(listGround), VX_ROLE(panelGround), VX_ROLE(fieldGround),
        VX_ROLE(hoverRow), VX_ROLE(selectedRow) };
    const QList bubbles { VX_ROLE(receivedBubble), VX_ROLE(sentBubble), VX_ROLE(receivedBubbleHighlighted),
        VX_ROLE(sentBubbleHighlighted) };
    const QList accents { VX_ROLE(accent), VX_ROLE(accentDeep) };
    return {
        { u"page"_qs, pageTexts, pageGrounds },
        { u"state"_qs, { VX_ROLE(error), VX_ROLE(alert), VX_ROLE(success) },
            { VX_ROLE(surface), VX_ROLE(listGround) } },
        { u"hint"_qs, { VX_ROLE(textHint) }, { VX_ROLE(surface), VX_ROLE(listGround), VX_ROLE(hintGround) },
            &Palette::chatGround },
        { u"message"_qs, { VX_ROLE(textStrong), VX_ROLE(textMuted), VX_ROLE(success), VX_ROLE(link) }, bubbles,
            &Palette::chatGround },
        { u"quote in a received message"_qs, { VX_ROLE(textMedium) }, { VX_ROLE(quoteGround) },
            &Palette::receivedBubble },
        { u"quote in a sent message"_qs, { VX_ROLE(textMedium) }, { VX_ROLE(quoteGround) }, &Palette::sentBubble },
        { u"card"_qs, { VX_ROLE(textMedium), VX_ROLE(textStrong) },
            { VX_ROLE(unreadCard), VX_ROLE(noticeCard), VX_ROLE(statusCard) }, &Palette::chatGround },
        { u"on the accent"_qs,
            { VX_ROLE(onAccent), VX_ROLE(onAccentAction), VX_ROLE(onAccentSecondary), VX_ROLE(onAccentHint) },
            accents },
        { u"notice"_qs, { VX_ROLE(onAccent) }, { VX_ROLE(toastGround), VX_ROLE(info) } },
        { u"limit"_qs, { VX_ROLE(alert) }, { VX_ROLE(alertGround) } },
        { u"update notice"_qs, { VX_ROLE(textEmphasis), VX_ROLE(infoText) }, { VX_ROLE(veil) } },
        { u"search mark"_qs, { VX_ROLE(onSearchMark) }, { VX_ROLE(searchMark) } },
        { u"pairing code"_qs, { VX_ROLE(onCodeGround) }, { VX_ROLE(codeGround) } },
        { u"photo viewer"_qs, { VX_ROLE(onAccent) }, { VX_ROLE(viewerDim), VX_ROLE(toastGround) },
            &Palette::chatGround },
    };
}

#undef VX_ROLE

QColor laidOn(const QColor& top, const QColor& bottom)
{
    // This is source-over compositing with the top colour's alpha. The result is opaque, and the
    // bottom's own alpha is ignored. For example, black at 0.54 over white gives 0.46 in each
    // channel.
    const float a = top.alphaF();
    return QColor::fromRgbF(top.redF() * a + bottom.redF() * (1 - a), top.greenF() * a + bottom.greenF() * (1 - a),
        top.blueF() * a + bottom.blueF() * (1 - a));
}

double relativeLuminance(const QColor& color)
{
    // Each sRGB channel is linearised: a linear segment below 0.03928 and a 2.4 power above it.
    // The weights then favour green. Alpha is ignored, so callers composite first; white gives 1
    // and black gives 0.
    const auto channel
        = [](float value) { return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

} // namespace

QList<TextOnGround> textsOnGrounds(const Palette& palette)
{
    QList<TextOnGround> pairs;
    // Pairs come out group by group, ground by ground, then text by text. Each is named "group:
    // text on ground".
    for (const TextsOnGrounds& group : drawnTogether()) {
        for (const auto& [groundName, ground] : group.grounds) {
            for (const auto& [textName, text] : group.texts) {
                pairs.append({ group.what + u": "_qs + textName + u" on "_qs + groundName, palette.*text,
                    palette.*ground, palette.*group.under });
            }
        }
    }
    // A group member's name, on the bubble and on the reply box that quotes it.
    for (const QRgb sender : palette.senderColors) {
        // With thirteen sender colours, this adds 26 pairs: each name is checked on the received
        // bubble over `chatGround` and on `panelGround` over `surface`.
        const QString name = u"sender name "_qs + QColor::fromRgba(sender).name();
        pairs.append(
            { name + u" on receivedBubble"_qs, QColor::fromRgba(sender), palette.receivedBubble, palette.chatGround });
        pairs.append({ name + u" on panelGround"_qs, QColor::fromRgba(sender), palette.panelGround, palette.surface });
    }
    return pairs;
}

double contrastRatio(const TextOnGround& pair)
{
    // The ground is laid on what lies under it before the text is laid on the result. That way
    // translucent text and translucent grounds are both measured as they appear on screen.
    const QColor ground = laidOn(pair.ground, pair.under);
    const double a = relativeLuminance(laidOn(pair.text, ground));
    const double b = relativeLuminance(ground);
    // The ratio ranges from 1, for equal luminance, to 21, for black on white: (1 + 0.05) / (0 +
    // 0.05).
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace vexora
