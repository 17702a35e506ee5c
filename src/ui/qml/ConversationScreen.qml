import QtQuick
import Vexora.Ui

// The right pane of one conversation: its detail page, made anew for every conversation.
DetailPage {
    id: conversationScreen

    property string title

    objectName: "conversationScreen"

    // The pane's route transition.
    NumberAnimation on opacity { from: 0; to: 1; duration: 100 }
}
