/*
 * Exposes the colour set in use to QML as read-only properties, one per palette colour, plus
 * whether the dark set is active. The class stores nothing: every getter reads currentPalette() or
 * currentColorScheme() at the moment it is called, and the single changed signal is the NOTIFY of
 * every property. That signal comes only from the connection the constructor makes to
 * ColorSchemes, so one scheme switch makes QML re-read every bound colour. Adding a colour takes a
 * palette field, a getter here and a Q_PROPERTY naming that getter with NOTIFY changed; a property
 * given any other notify signal would not follow scheme switches.
 */
#pragma once

#include "rules/palette.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The set in use as QML reads it: `Theme.accent`. Every binding follows a change of scheme.
class Theme final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    // True while the dark set is in use.
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentDeep READ accentDeep NOTIFY changed)
    Q_PROPERTY(QColor accentWash READ accentWash NOTIFY changed)
    Q_PROPERTY(QColor accentText READ accentText NOTIFY changed)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY changed)
    Q_PROPERTY(QColor onAccentAction READ onAccentAction NOTIFY changed)
    Q_PROPERTY(QColor onAccentSecondary READ onAccentSecondary NOTIFY changed)
    Q_PROPERTY(QColor onAccentHint READ onAccentHint NOTIFY changed)
    Q_PROPERTY(QColor onAccentOutline READ onAccentOutline NOTIFY changed)
    Q_PROPERTY(QColor veil READ veil NOTIFY changed)
    Q_PROPERTY(QColor viewerDim READ viewerDim NOTIFY changed)
    Q_PROPERTY(QColor info READ info NOTIFY changed)
    Q_PROPERTY(QColor infoText READ infoText NOTIFY changed)
    Q_PROPERTY(QColor link READ link NOTIFY changed)
    Q_PROPERTY(QColor codeGround READ codeGround NOTIFY changed)
    Q_PROPERTY(QColor onCodeGround READ onCodeGround NOTIFY changed)
    Q_PROPERTY(QColor surface READ surface NOTIFY changed)
    Q_PROPERTY(QColor listGround READ listGround NOTIFY changed)
    Q_PROPERTY(QColor panelGround READ panelGround NOTIFY changed)
    Q_PROPERTY(QColor fieldGround READ fieldGround NOTIFY changed)
    Q_PROPERTY(QColor hoverRow READ hoverRow NOTIFY changed)
    Q_PROPERTY(QColor selectedRow READ selectedRow NOTIFY changed)
    Q_PROPERTY(QColor toggledGround READ toggledGround NOTIFY changed)
    Q_PROPERTY(QColor chatGround READ chatGround NOTIFY changed)
    Q_PROPERTY(QColor hoverWash READ hoverWash NOTIFY changed)
    Q_PROPERTY(QColor hintGround READ hintGround NOTIFY changed)
    Q_PROPERTY(QColor toastGround READ toastGround NOTIFY changed)
    Q_PROPERTY(QColor placeholder READ placeholder NOTIFY changed)
    Q_PROPERTY(QColor placeholderIcon READ placeholderIcon NOTIFY changed)
    Q_PROPERTY(QColor textEmphasis READ textEmphasis NOTIFY changed)
    Q_PROPERTY(QColor textStrong READ textStrong NOTIFY changed)
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor textMedium READ textMedium NOTIFY changed)
    Q_PROPERTY(QColor textSecondary READ textSecondary NOTIFY changed)
    Q_PROPERTY(QColor textHint READ textHint NOTIFY changed)
    Q_PROPERTY(QColor textMuted READ textMuted NOTIFY changed)
    Q_PROPERTY(QColor textOutline READ textOutline NOTIFY changed)
    Q_PROPERTY(QColor icon READ icon NOTIFY changed)
    Q_PROPERTY(QColor iconStrong READ iconStrong NOTIFY changed)
    Q_PROPERTY(QColor sendAction READ sendAction NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor rowDivider READ rowDivider NOTIFY changed)
    Q_PROPERTY(QColor listDivider READ listDivider NOTIFY changed)
    Q_PROPERTY(QColor barDivider READ barDivider NOTIFY changed)
    Q_PROPERTY(QColor outline READ outline NOTIFY changed)
    Q_PROPERTY(QColor fieldBorder READ fieldBorder NOTIFY changed)
    Q_PROPERTY(QColor chipBorder READ chipBorder NOTIFY changed)
    Q_PROPERTY(QColor panelShadow READ panelShadow NOTIFY changed)
    Q_PROPERTY(QColor buttonShadow READ buttonShadow NOTIFY changed)
    Q_PROPERTY(QColor receivedBubble READ receivedBubble NOTIFY changed)
    Q_PROPERTY(QColor sentBubble READ sentBubble NOTIFY changed)
    Q_PROPERTY(QColor receivedBubbleHighlighted READ receivedBubbleHighlighted NOTIFY changed)
    Q_PROPERTY(QColor sentBubbleHighlighted READ sentBubbleHighlighted NOTIFY changed)
    Q_PROPERTY(QColor quoteGround READ quoteGround NOTIFY changed)
    Q_PROPERTY(QColor unreadCard READ unreadCard NOTIFY changed)
    Q_PROPERTY(QColor unreadBand READ unreadBand NOTIFY changed)
    Q_PROPERTY(QColor noticeCard READ noticeCard NOTIFY changed)
    Q_PROPERTY(QColor searchMark READ searchMark NOTIFY changed)
    Q_PROPERTY(QColor onSearchMark READ onSearchMark NOTIFY changed)
    Q_PROPERTY(QColor statusCard READ statusCard NOTIFY changed)
    Q_PROPERTY(QColor success READ success NOTIFY changed)
    Q_PROPERTY(QColor online READ online NOTIFY changed)
    Q_PROPERTY(QColor offline READ offline NOTIFY changed)
    Q_PROPERTY(QColor error READ error NOTIFY changed)
    Q_PROPERTY(QColor alert READ alert NOTIFY changed)
    Q_PROPERTY(QColor alertGround READ alertGround NOTIFY changed)
    Q_PROPERTY(QColor progressWorking READ progressWorking NOTIFY changed)
    Q_PROPERTY(QColor progressSending READ progressSending NOTIFY changed)
    Q_PROPERTY(QColor mediaRing READ mediaRing NOTIFY changed)
    Q_PROPERTY(QColor mediaRingTrack READ mediaRingTrack NOTIFY changed)
    Q_PROPERTY(QColor playOnPreview READ playOnPreview NOTIFY changed)
    Q_PROPERTY(QColor playOnBlank READ playOnBlank NOTIFY changed)
    Q_PROPERTY(QColor fileOther READ fileOther NOTIFY changed)
    Q_PROPERTY(QColor filePdf READ filePdf NOTIFY changed)
    Q_PROPERTY(QColor fileDocument READ fileDocument NOTIFY changed)
    Q_PROPERTY(QColor fileSpreadsheet READ fileSpreadsheet NOTIFY changed)
    Q_PROPERTY(QColor fileArchive READ fileArchive NOTIFY changed)
    Q_PROPERTY(QColor fileAudio READ fileAudio NOTIFY changed)
public:
    // Connects ColorSchemes::changed to changed; QML_SINGLETON makes the engine create it through
    // this default constructor.
    explicit Theme(QObject* parent = nullptr);

    // Only the Dark scheme reads true; every other scheme value reads false.
    [[nodiscard]] bool dark() const { return currentColorScheme() == ColorScheme::Dark; }

    // Each colour getter returns a copy of one field of currentPalette() taken at call time;
    // nothing is cached, so the result always reflects the scheme in use when QML reads it.
    [[nodiscard]] QColor accent() const { return currentPalette().accent; }
    [[nodiscard]] QColor accentDeep() const { return currentPalette().accentDeep; }
    [[nodiscard]] QColor accentWash() const { return currentPalette().accentWash; }
    [[nodiscard]] QColor accentText() const { return currentPalette().accentText; }
    [[nodiscard]] QColor onAccent() const { return currentPalette().onAccent; }
    [[nodiscard]] QColor onAccentAction() const { return currentPalette().onAccentAction; }
    [[nodiscard]] QColor onAccentSecondary() const { return currentPalette().onAccentSecondary; }
    [[nodiscard]] QColor onAccentHint() const { return currentPalette().onAccentHint; }
    [[nodiscard]] QColor onAccentOutline() const { return currentPalette().onAccentOutline; }
    [[nodiscard]] QColor veil() const { return currentPalette().veil; }
    [[nodiscard]] QColor viewerDim() const { return currentPalette().viewerDim; }
    [[nodiscard]] QColor info() const { return currentPalette().info; }
    [[nodiscard]] QColor infoText() const { return currentPalette().infoText; }
    [[nodiscard]] QColor link() const { return currentPalette().link; }
    [[nodiscard]] QColor codeGround() const { return currentPalette().codeGround; }
    [[nodiscard]] QColor onCodeGround() const { return currentPalette().onCodeGround; }
    [[nodiscard]] QColor surface() const { return currentPalette().surface; }
    [[nodiscard]] QColor listGround() const { return currentPalette().listGround; }
    [[nodiscard]] QColor panelGround() const { return currentPalette().panelGround; }
    [[nodiscard]] QColor fieldGround() const { return currentPalette().fieldGround; }
    [[nodiscard]] QColor hoverRow() const { return currentPalette().hoverRow; }
    [[nodiscard]] QColor selectedRow() const { return currentPalette().selectedRow; }
    [[nodiscard]] QColor toggledGround() const { return currentPalette().toggledGround; }
    [[nodiscard]] QColor chatGround() const { return currentPalette().chatGround; }
    [[nodiscard]] QColor hoverWash() const { return currentPalette().hoverWash; }
    [[nodiscard]] QColor hintGround() const { return currentPalette().hintGround; }
    [[nodiscard]] QColor toastGround() const { return currentPalette().toastGround; }
    [[nodiscard]] QColor placeholder() const { return currentPalette().placeholder; }
    [[nodiscard]] QColor placeholderIcon() const { return currentPalette().placeholderIcon; }
    [[nodiscard]] QColor textEmphasis() const { return currentPalette().textEmphasis; }
    [[nodiscard]] QColor textStrong() const { return currentPalette().textStrong; }
    [[nodiscard]] QColor text() const { return currentPalette().text; }
    [[nodiscard]] QColor textMedium() const { return currentPalette().textMedium; }
    [[nodiscard]] QColor textSecondary() const { return currentPalette().textSecondary; }
    [[nodiscard]] QColor textHint() const { return currentPalette().textHint; }
    [[nodiscard]] QColor textMuted() const { return currentPalette().textMuted; }
    [[nodiscard]] QColor textOutline() const { return currentPalette().textOutline; }
    [[nodiscard]] QColor icon() const { return currentPalette().icon; }
    [[nodiscard]] QColor iconStrong() const { return currentPalette().iconStrong; }
    [[nodiscard]] QColor sendAction() const { return currentPalette().sendAction; }
    [[nodiscard]] QColor divider() const { return currentPalette().divider; }
    [[nodiscard]] QColor rowDivider() const { return currentPalette().rowDivider; }
    [[nodiscard]] QColor listDivider() const { return currentPalette().listDivider; }
    [[nodiscard]] QColor barDivider() const { return currentPalette().barDivider; }
    [[nodiscard]] QColor outline() const { return currentPalette().outline; }
    [[nodiscard]] QColor fieldBorder() const { return currentPalette().fieldBorder; }
    [[nodiscard]] QColor chipBorder() const { return currentPalette().chipBorder; }
    [[nodiscard]] QColor panelShadow() const { return currentPalette().panelShadow; }
    [[nodiscard]] QColor buttonShadow() const { return currentPalette().buttonShadow; }
    [[nodiscard]] QColor receivedBubble() const { return currentPalette().receivedBubble; }
    [[nodiscard]] QColor sentBubble() const { return currentPalette().sentBubble; }
    [[nodiscard]] QColor receivedBubbleHighlighted() const { return currentPalette().receivedBubbleHighlighted; }
    [[nodiscard]] QColor sentBubbleHighlighted() const { return currentPalette().sentBubbleHighlighted; }
    [[nodiscard]] QColor quoteGround() const { return currentPalette().quoteGround; }
    [[nodiscard]] QColor unreadCard() const { return currentPalette().unreadCard; }
    [[nodiscard]] QColor unreadBand() const { return currentPalette().unreadBand; }
    [[nodiscard]] QColor noticeCard() const { return currentPalette().noticeCard; }
    [[nodiscard]] QColor searchMark() const { return currentPalette().searchMark; }
    [[nodiscard]] QColor onSearchMark() const { return currentPalette().onSearchMark; }
    [[nodiscard]] QColor statusCard() const { return currentPalette().statusCard; }
    [[nodiscard]] QColor success() const { return currentPalette().success; }
    [[nodiscard]] QColor online() const { return currentPalette().online; }
    [[nodiscard]] QColor offline() const { return currentPalette().offline; }
    [[nodiscard]] QColor error() const { return currentPalette().error; }
    [[nodiscard]] QColor alert() const { return currentPalette().alert; }
    [[nodiscard]] QColor alertGround() const { return currentPalette().alertGround; }
    [[nodiscard]] QColor progressWorking() const { return currentPalette().progressWorking; }
    [[nodiscard]] QColor progressSending() const { return currentPalette().progressSending; }
    [[nodiscard]] QColor mediaRing() const { return currentPalette().mediaRing; }
    [[nodiscard]] QColor mediaRingTrack() const { return currentPalette().mediaRingTrack; }
    [[nodiscard]] QColor playOnPreview() const { return currentPalette().playOnPreview; }
    [[nodiscard]] QColor playOnBlank() const { return currentPalette().playOnBlank; }
    [[nodiscard]] QColor fileOther() const { return currentPalette().fileOther; }
    [[nodiscard]] QColor filePdf() const { return currentPalette().filePdf; }
    [[nodiscard]] QColor fileDocument() const { return currentPalette().fileDocument; }
    [[nodiscard]] QColor fileSpreadsheet() const { return currentPalette().fileSpreadsheet; }
    [[nodiscard]] QColor fileArchive() const { return currentPalette().fileArchive; }
    [[nodiscard]] QColor fileAudio() const { return currentPalette().fileAudio; }

signals:
    // The only notify signal of every property, so any one emission re-evaluates all Theme
    // bindings at once.
    void changed();
};

} // namespace vexora
