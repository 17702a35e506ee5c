/*
 * Computes the window title from all conversations at construction and again on each convStream
 * signal, emitting textChanged only when the text actually differs.
 */
#include "shell/window_title.h"

#include "model/conversation.h"
#include "rules/window.h"

namespace vexora {

WindowTitle::WindowTitle(QObject* parent)
    : QObject(parent)
    , text_(display::windowTitle(Conversation::all()))
{
    connect(&Conversation::registry(), &ConversationRegistry::convStream, this, &WindowTitle::refresh);
}

// Unchanged text sends no signal, so frequent conversation updates do not rebind the window title
// needlessly.
void WindowTitle::refresh()
{
    QString text = display::windowTitle(Conversation::all());
    if (text != text_) {
        text_ = std::move(text);
        emit textChanged();
    }
}

} // namespace vexora
