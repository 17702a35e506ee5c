import QtQuick
import Vexora.Ui

// The right pane of one conversation: its detail page, made anew for every conversation.
DetailPage {
    id: conversationScreen

    property string title

    objectName: "conversationScreen"
}
