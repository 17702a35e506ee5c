#pragma once

#include "rules/palette.h"

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vexora {

// The palette as QML reads it: `Theme.accent`. The colours are fixed while the program runs.
class Theme final : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor accentDeep READ accentDeep CONSTANT)
    Q_PROPERTY(QColor accentWash READ accentWash CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QColor onAccentAction READ onAccentAction CONSTANT)
    Q_PROPERTY(QColor onAccentSecondary READ onAccentSecondary CONSTANT)
    Q_PROPERTY(QColor onAccentHint READ onAccentHint CONSTANT)
    Q_PROPERTY(QColor onAccentOutline READ onAccentOutline CONSTANT)
    Q_PROPERTY(QColor veil READ veil CONSTANT)
    Q_PROPERTY(QColor viewerDim READ viewerDim CONSTANT)
    Q_PROPERTY(QColor info READ info CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor listGround READ listGround CONSTANT)
    Q_PROPERTY(QColor panelGround READ panelGround CONSTANT)
    Q_PROPERTY(QColor fieldGround READ fieldGround CONSTANT)
    Q_PROPERTY(QColor hoverRow READ hoverRow CONSTANT)
    Q_PROPERTY(QColor selectedRow READ selectedRow CONSTANT)
    Q_PROPERTY(QColor toggledGround READ toggledGround CONSTANT)
    Q_PROPERTY(QColor chatGround READ chatGround CONSTANT)
    Q_PROPERTY(QColor hoverWash READ hoverWash CONSTANT)
    Q_PROPERTY(QColor hintGround READ hintGround CONSTANT)
    Q_PROPERTY(QColor toastGround READ toastGround CONSTANT)
    Q_PROPERTY(QColor placeholder READ placeholder CONSTANT)
    Q_PROPERTY(QColor placeholderIcon READ placeholderIcon CONSTANT)
    Q_PROPERTY(QColor textEmphasis READ textEmphasis CONSTANT)
    Q_PROPERTY(QColor textStrong READ textStrong CONSTANT)
    Q_PROPERTY(QColor text READ text CONSTANT)
    Q_PROPERTY(QColor textMedium READ textMedium CONSTANT)
    Q_PROPERTY(QColor textSecondary READ textSecondary CONSTANT)
    Q_PROPERTY(QColor textHint READ textHint CONSTANT)
    Q_PROPERTY(QColor textMuted READ textMuted CONSTANT)
    Q_PROPERTY(QColor textOutline READ textOutline CONSTANT)
    Q_PROPERTY(QColor icon READ icon CONSTANT)
    Q_PROPERTY(QColor iconStrong READ iconStrong CONSTANT)
    Q_PROPERTY(QColor sendAction READ sendAction CONSTANT)
    Q_PROPERTY(QColor divider READ divider CONSTANT)
    Q_PROPERTY(QColor rowDivider READ rowDivider CONSTANT)
    Q_PROPERTY(QColor listDivider READ listDivider CONSTANT)
    Q_PROPERTY(QColor barDivider READ barDivider CONSTANT)
    Q_PROPERTY(QColor outline READ outline CONSTANT)
    Q_PROPERTY(QColor fieldBorder READ fieldBorder CONSTANT)
    Q_PROPERTY(QColor chipBorder READ chipBorder CONSTANT)
    Q_PROPERTY(QColor panelShadow READ panelShadow CONSTANT)
    Q_PROPERTY(QColor buttonShadow READ buttonShadow CONSTANT)
    Q_PROPERTY(QColor receivedBubble READ receivedBubble CONSTANT)
    Q_PROPERTY(QColor sentBubble READ sentBubble CONSTANT)
    Q_PROPERTY(QColor receivedBubbleHighlighted READ receivedBubbleHighlighted CONSTANT)
    Q_PROPERTY(QColor sentBubbleHighlighted READ sentBubbleHighlighted CONSTANT)
    Q_PROPERTY(QColor quoteGround READ quoteGround CONSTANT)
    Q_PROPERTY(QColor unreadCard READ unreadCard CONSTANT)
    Q_PROPERTY(QColor unreadBand READ unreadBand CONSTANT)
    Q_PROPERTY(QColor noticeCard READ noticeCard CONSTANT)
    Q_PROPERTY(QColor searchMark READ searchMark CONSTANT)
    Q_PROPERTY(QColor onSearchMark READ onSearchMark CONSTANT)
    Q_PROPERTY(QColor statusCard READ statusCard CONSTANT)
    Q_PROPERTY(QColor success READ success CONSTANT)
    Q_PROPERTY(QColor online READ online CONSTANT)
    Q_PROPERTY(QColor offline READ offline CONSTANT)
    Q_PROPERTY(QColor error READ error CONSTANT)
    Q_PROPERTY(QColor alert READ alert CONSTANT)
    Q_PROPERTY(QColor alertGround READ alertGround CONSTANT)
    Q_PROPERTY(QColor progressWorking READ progressWorking CONSTANT)
    Q_PROPERTY(QColor progressSending READ progressSending CONSTANT)
    Q_PROPERTY(QColor mediaRing READ mediaRing CONSTANT)
    Q_PROPERTY(QColor mediaRingTrack READ mediaRingTrack CONSTANT)
    Q_PROPERTY(QColor playOnPreview READ playOnPreview CONSTANT)
    Q_PROPERTY(QColor playOnBlank READ playOnBlank CONSTANT)
    Q_PROPERTY(QColor fileOther READ fileOther CONSTANT)
    Q_PROPERTY(QColor filePdf READ filePdf CONSTANT)
    Q_PROPERTY(QColor fileDocument READ fileDocument CONSTANT)
    Q_PROPERTY(QColor fileSpreadsheet READ fileSpreadsheet CONSTANT)
    Q_PROPERTY(QColor fileArchive READ fileArchive CONSTANT)
    Q_PROPERTY(QColor fileAudio READ fileAudio CONSTANT)
public:
    explicit Theme(QObject* parent = nullptr);

    [[nodiscard]] QColor accent() const { return palette_.accent; }
    [[nodiscard]] QColor accentDeep() const { return palette_.accentDeep; }
    [[nodiscard]] QColor accentWash() const { return palette_.accentWash; }
    [[nodiscard]] QColor onAccent() const { return palette_.onAccent; }
    [[nodiscard]] QColor onAccentAction() const { return palette_.onAccentAction; }
    [[nodiscard]] QColor onAccentSecondary() const { return palette_.onAccentSecondary; }
    [[nodiscard]] QColor onAccentHint() const { return palette_.onAccentHint; }
    [[nodiscard]] QColor onAccentOutline() const { return palette_.onAccentOutline; }
    [[nodiscard]] QColor veil() const { return palette_.veil; }
    [[nodiscard]] QColor viewerDim() const { return palette_.viewerDim; }
    [[nodiscard]] QColor info() const { return palette_.info; }
    [[nodiscard]] QColor surface() const { return palette_.surface; }
    [[nodiscard]] QColor listGround() const { return palette_.listGround; }
    [[nodiscard]] QColor panelGround() const { return palette_.panelGround; }
    [[nodiscard]] QColor fieldGround() const { return palette_.fieldGround; }
    [[nodiscard]] QColor hoverRow() const { return palette_.hoverRow; }
    [[nodiscard]] QColor selectedRow() const { return palette_.selectedRow; }
    [[nodiscard]] QColor toggledGround() const { return palette_.toggledGround; }
    [[nodiscard]] QColor chatGround() const { return palette_.chatGround; }
    [[nodiscard]] QColor hoverWash() const { return palette_.hoverWash; }
    [[nodiscard]] QColor hintGround() const { return palette_.hintGround; }
    [[nodiscard]] QColor toastGround() const { return palette_.toastGround; }
    [[nodiscard]] QColor placeholder() const { return palette_.placeholder; }
    [[nodiscard]] QColor placeholderIcon() const { return palette_.placeholderIcon; }
    [[nodiscard]] QColor textEmphasis() const { return palette_.textEmphasis; }
    [[nodiscard]] QColor textStrong() const { return palette_.textStrong; }
    [[nodiscard]] QColor text() const { return palette_.text; }
    [[nodiscard]] QColor textMedium() const { return palette_.textMedium; }
    [[nodiscard]] QColor textSecondary() const { return palette_.textSecondary; }
    [[nodiscard]] QColor textHint() const { return palette_.textHint; }
    [[nodiscard]] QColor textMuted() const { return palette_.textMuted; }
    [[nodiscard]] QColor textOutline() const { return palette_.textOutline; }
    [[nodiscard]] QColor icon() const { return palette_.icon; }
    [[nodiscard]] QColor iconStrong() const { return palette_.iconStrong; }
    [[nodiscard]] QColor sendAction() const { return palette_.sendAction; }
    [[nodiscard]] QColor divider() const { return palette_.divider; }
    [[nodiscard]] QColor rowDivider() const { return palette_.rowDivider; }
    [[nodiscard]] QColor listDivider() const { return palette_.listDivider; }
    [[nodiscard]] QColor barDivider() const { return palette_.barDivider; }
    [[nodiscard]] QColor outline() const { return palette_.outline; }
    [[nodiscard]] QColor fieldBorder() const { return palette_.fieldBorder; }
    [[nodiscard]] QColor chipBorder() const { return palette_.chipBorder; }
    [[nodiscard]] QColor panelShadow() const { return palette_.panelShadow; }
    [[nodiscard]] QColor buttonShadow() const { return palette_.buttonShadow; }
    [[nodiscard]] QColor receivedBubble() const { return palette_.receivedBubble; }
    [[nodiscard]] QColor sentBubble() const { return palette_.sentBubble; }
    [[nodiscard]] QColor receivedBubbleHighlighted() const { return palette_.receivedBubbleHighlighted; }
    [[nodiscard]] QColor sentBubbleHighlighted() const { return palette_.sentBubbleHighlighted; }
    [[nodiscard]] QColor quoteGround() const { return palette_.quoteGround; }
    [[nodiscard]] QColor unreadCard() const { return palette_.unreadCard; }
    [[nodiscard]] QColor unreadBand() const { return palette_.unreadBand; }
    [[nodiscard]] QColor noticeCard() const { return palette_.noticeCard; }
    [[nodiscard]] QColor searchMark() const { return palette_.searchMark; }
    [[nodiscard]] QColor onSearchMark() const { return palette_.onSearchMark; }
    [[nodiscard]] QColor statusCard() const { return palette_.statusCard; }
    [[nodiscard]] QColor success() const { return palette_.success; }
    [[nodiscard]] QColor online() const { return palette_.online; }
    [[nodiscard]] QColor offline() const { return palette_.offline; }
    [[nodiscard]] QColor error() const { return palette_.error; }
    [[nodiscard]] QColor alert() const { return palette_.alert; }
    [[nodiscard]] QColor alertGround() const { return palette_.alertGround; }
    [[nodiscard]] QColor progressWorking() const { return palette_.progressWorking; }
    [[nodiscard]] QColor progressSending() const { return palette_.progressSending; }
    [[nodiscard]] QColor mediaRing() const { return palette_.mediaRing; }
    [[nodiscard]] QColor mediaRingTrack() const { return palette_.mediaRingTrack; }
    [[nodiscard]] QColor playOnPreview() const { return palette_.playOnPreview; }
    [[nodiscard]] QColor playOnBlank() const { return palette_.playOnBlank; }
    [[nodiscard]] QColor fileOther() const { return palette_.fileOther; }
    [[nodiscard]] QColor filePdf() const { return palette_.filePdf; }
    [[nodiscard]] QColor fileDocument() const { return palette_.fileDocument; }
    [[nodiscard]] QColor fileSpreadsheet() const { return palette_.fileSpreadsheet; }
    [[nodiscard]] QColor fileArchive() const { return palette_.fileArchive; }
    [[nodiscard]] QColor fileAudio() const { return palette_.fileAudio; }

private:
    Palette palette_;
};

} // namespace vexora
