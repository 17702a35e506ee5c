#pragma once

#include <QColor>
#include <QList>

namespace vexora {

// Every colour the screens draw with, named by what it is for so that a second set (a dark one)
// can stand in for the first without a screen knowing. Several roles may share a colour today;
// they stay apart because another set may part them.
struct Palette {
    // Brand
    QColor accent; // headers, badges, focus frames, links of the screens' own
    QColor accentDeep; // the header of a screen opened over the list
    QColor accentWash; // a ground tinted by the accent: the drop target
    QColor onAccent; // text and icons on the accent and other deep grounds
    QColor onAccentAction; // a quiet control on the accent
    QColor onAccentSecondary; // secondary text on the accent
    QColor onAccentHint; // the faintest text on the accent
    QColor onAccentOutline; // an outline drawn on the accent
    QColor veil; // a light veil over a screen that cannot be used
    QColor viewerDim; // the dark ground around a photo in the viewer
    QColor info; // news for the user: the update banner and its button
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

// The light set the screens are drawn with.
[[nodiscard]] Palette lightPalette();

// The set in use, built once.
[[nodiscard]] const Palette& currentPalette();

} // namespace vexora
