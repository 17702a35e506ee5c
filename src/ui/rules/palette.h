#pragma once

#include "rules/preferences.h"

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

namespace vexora {

// Every colour the screens draw with, named by what it is for, so that the dark set stands in for
// the light one without a screen knowing. Several roles share a colour in one set and part in the
// other.
struct Palette {
    // Brand
    QColor accent; // headers, badges, focus frames, links of the screens' own
    QColor accentDeep; // the header of a screen opened over the list
    QColor accentWash; // a ground tinted by the accent: the drop target
    QColor accentText; // the accent on a page: counts, chosen names, a drop hint, focus frames
    QColor onAccent; // text and icons on the accent and other deep grounds
    QColor onAccentAction; // a quiet control on the accent
    QColor onAccentSecondary; // secondary text on the accent
    QColor onAccentHint; // the faintest text on the accent
    QColor onAccentOutline; // an outline drawn on the accent
    QColor veil; // a light veil over a screen that cannot be used
    QColor viewerDim; // the dark ground around a photo in the viewer
    QColor info; // news for the user: the ground of the update banner
    QColor infoText; // the same news as words: the update button
    QColor link; // a web address inside a message
    QColor codeGround; // the card behind the pairing code: light in every set, so phones read it
    QColor onCodeGround; // words on that card
    // Grounds
    QColor surface; // pages, panels, fields, dialogs and cards
    QColor listGround; // rows of a list and the emoji picker
    QColor panelGround; // the reply box and the message info panel
    QColor fieldGround; // a search field
    QColor hoverRow; // a row under the pointer
    QColor selectedRow; // the chosen or keyboard-highlighted row
    QColor toggledGround; // a button whose panel is open
    QColor chatGround; // behind the bubbles of a conversation
    QColor hoverWash; // laid over a small button under the pointer
    QColor hintGround; // the pill around a hint
    QColor toastGround; // a short notice over the conversation
    QColor placeholder; // where a picture is still missing
    QColor placeholderIcon; // the icon on a missing picture
    // Text and icons
    QColor textEmphasis; // the strongest text: a label, the subtitle of the open chat
    QColor textStrong; // the words of messages and file names
    QColor text; // names and first lines of rows
    QColor textMedium; // quoted and card text
    QColor textSecondary; // second lines, row subtitles, labels
    QColor textHint; // a hint in an empty pane
    QColor textMuted; // times, nicknames, details, withdrawn notices
    QColor textOutline; // the outline that keeps text readable over a picture
    QColor icon; // icons of buttons on a light ground
    QColor iconStrong; // the icon of the floating scroll button
    QColor sendAction; // the send button
    // Lines and shadows
    QColor divider; // lines between panes and rows, and the frame of a pop-up list
    QColor rowDivider; // the line under a conversation or contact row
    QColor listDivider; // the line between rows of a dialog's list
    QColor barDivider; // the line above a bottom bar
    QColor outline; // frames of round buttons and cards, a ring's track
    QColor fieldBorder; // the frame of a search field
    QColor chipBorder; // the frame of a label next to a round button
    QColor panelShadow; // the shadow along a side panel
    QColor buttonShadow; // the shadow under a floating button
    // Messages
    QColor receivedBubble;
    QColor sentBubble;
    QColor receivedBubbleHighlighted;
    QColor sentBubbleHighlighted;
    QColor quoteGround;
    QColor unreadCard; // the unread divider
    QColor unreadBand; // the band across the list behind the unread divider
    QColor noticeCard; // a status card that asks for attention
    QColor statusCard; // any other status card
    QColor searchMark; // behind the words the find bar found in a bubble
    QColor onSearchMark; // those words themselves, links included
    // Ticks and marks (the mark table in ticks.cpp picks one per mark)
    QColor tickNeutral; // sending, sent, delivered
    QColor tickRead; // read by the recipient: the one mark that must stand out
    QColor tickFailed; // not sent
    // States
    QColor success; // the own name in a group and an admin's badge
    QColor online; // the phone is connected
    QColor offline; // the phone is not connected
    QColor error; // what went wrong
    QColor alert; // a limit reached
    QColor alertGround; // the banner of a limit reached
    QColor progressWorking; // a file being encrypted
    QColor progressSending; // a file being uploaded
    // Attachments
    QColor mediaRing; // the download ring over a picture
    QColor mediaRingTrack;
    QColor playOnPreview; // the play sign over a video's preview
    QColor playOnBlank; // the play sign over a video without preview
    QColor fileOther; // file kinds without a colour of their own
    QColor filePdf;
    QColor fileDocument;
    QColor fileSpreadsheet;
    QColor fileArchive;
    QColor fileAudio;
    // The members of a group tell apart by the colour of their names and avatars, picked from
    // these by their name; a contact without a name gets `unnamedAvatar`.
    QList<QRgb> senderColors;
    QColor unnamedAvatar;
};

enum class ColorScheme : int { Light = 0, Dark = 1 };

[[nodiscard]] Palette lightPalette();
// Designed for a dark desktop, not the light set inverted: the brand stays teal, grounds are
// blue-grey, and names and links are lighter tints that read on them.
[[nodiscard]] Palette darkPalette();
[[nodiscard]] const Palette& paletteOf(ColorScheme scheme);

// The set the screens draw with now. Only the thread of the screens reads or changes it.
[[nodiscard]] const Palette& currentPalette();
[[nodiscard]] ColorScheme currentColorScheme();
void setCurrentColorScheme(ColorScheme scheme);

// The set to draw with: the user's choice, or the desktop's own scheme when the user left it to
// the system.
[[nodiscard]] ColorScheme schemeFor(Appearance appearance, ColorScheme desktop);

// The colours Qt's own controls (menus, buttons, switches, fields, dialogs) take from the set.
[[nodiscard]] QPalette controlsPalette(const Palette& palette);

// A text colour drawn on a ground; a ground that lets light through lies on `under`.
struct TextOnGround {
    QString name;
    QColor text;
    QColor ground;
    QColor under;
};
// Every text/ground pair the screens draw, with the colours of `palette`.
[[nodiscard]] QList<TextOnGround> textsOnGrounds(const Palette& palette);
// The contrast of two colours as accessibility guidelines define it (1 to 21), after laying a
// translucent text on its ground and the ground on what lies under it.
[[nodiscard]] double contrastRatio(const TextOnGround& pair);

} // namespace vexora
