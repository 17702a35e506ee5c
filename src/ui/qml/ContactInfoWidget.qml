import QtQuick
import QtQuick.Layouts
import Vexora.Ui

// A contact's details: pin, server and organisation under the avatar.
InfoPanelFrame {
    id: panel

    objectName: "contactInfoWidget"

    PlainText {
        objectName: "contactPin"
        Layout.alignment: Qt.AlignHCenter
        text: panel.controller.pinText
        font.pixelSize: 20
        font.weight: Font.Medium
        color: Theme.textSecondary
    }
    Item { Layout.preferredHeight: 8 }
    PlainText {
        objectName: "contactServerLine"
        Layout.fillWidth: true
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        text: panel.controller.serverLine
        font.pixelSize: 16
        font.weight: Font.Medium
        color: Theme.textSecondary
    }
}
