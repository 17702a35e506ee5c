#pragma once

// The scene the screen benchmarks draw a conversation in: its page in a window of the size a
// user sees it, the conversation chosen by the window's `uid`.
namespace vexora::bench {

inline constexpr char conversationScene[] = R"(
import QtQuick
import Vexora.Ui
Window {
    id: window
    property string uid
    width: 650; height: 700
    DetailPage { anchors.fill: parent; uid: window.uid }
}
)";

} // namespace vexora::bench
