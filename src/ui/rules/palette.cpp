#include "rules/palette.h"

namespace vexora {

Palette lightPalette()
{
    Palette p;
    p.accent = QColor(0x23, 0x5A, 0x71);
    p.accentDeep = QColor(0x11, 0x2F, 0x3B);
    p.accentWash = QColor::fromRgbF(0.14f, 0.35f, 0.44f, 0.12f);
    p.onAccent = QColor(Qt::white);
    p.onAccentAction = QColor::fromRgbF(1, 1, 1, 0.7f);
    p.onAccentSecondary = QColor::fromRgbF(1, 1, 1, 0.54f);
    p.onAccentHint = QColor::fromRgbF(1, 1, 1, 0.38f);
    p.onAccentOutline = QColor::fromRgbF(1, 1, 1, 0.6f);
    p.veil = QColor::fromRgbF(1, 1, 1, 0.7f);
    p.viewerDim = QColor::fromRgbF(0, 0, 0, 0.94f);
    p.info = QColor(0x1E, 0x88, 0xE5);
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
    p.alert = QColor(Qt::red);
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

const Palette& currentPalette()
{
    static const Palette palette = lightPalette();
    return palette;
}

} // namespace vexora
