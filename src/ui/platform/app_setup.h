#pragma once

class QQmlEngine;
class QWindow;

namespace vexora {

class RestrictedNetworkAccessFactory;

// Noto Sans for text, with Noto Color Emoji standing in for the characters it lacks, so emoji
// in names and messages draw in colour; and the icon font.
void installFonts();

// "image://qr/...", "image://avatar/...", "image://thumbnail/..." and "image://emoji/..." for the
// screens, with emoji copied from a bubble as characters; and room for the image readers to
// decode a camera-sized photo.
void registerImageProviders(QQmlEngine& engine);

// Lets the engine fetch only local files and resources; every other request is refused and
// logged. Call before the engine loads anything. The factory is the process's one, shared by
// every engine.
const RestrictedNetworkAccessFactory& restrictNetworkAccess(QQmlEngine& engine);

// 1000 × 700 (at least 800 × 600), restored to a normal window, centred on the screen under
// the pointer (the primary screen when none is).
void placeWindow(QWindow& window);

} // namespace vexora
