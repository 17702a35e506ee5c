import QtQuick
import QtQuick.Controls.Basic
import Vexora.Ui

// The pairing screen: one full-window state per lifecycle value, and the home screen once the
// phone's data is there.
Rectangle {
    id: screen

    property Router router
    readonly property alias controller: controller

    color: controller.state === QrScreenController.UpdateRequired ? Theme.veil : Theme.accent

    QrScreenController {
        id: controller
        router: screen.router
    }

    PlainText {
        objectName: "stateText"
        anchors.centerIn: parent
        visible: controller.stateText !== "" && controller.state !== QrScreenController.CodeFailed
                 && controller.state !== QrScreenController.PairingFailed
        text: controller.stateText
        color: Theme.onAccent
        font.pixelSize: controller.state === QrScreenController.Splash ? 36 : 20
    }

    Column {
        objectName: "qrView"
        anchors.centerIn: parent
        width: 350
        visible: controller.state === QrScreenController.ShowingCode
                 || controller.state === QrScreenController.CodeFailed
                 || controller.state === QrScreenController.PairingFailed

        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Welcome to Vexora"
            color: Theme.onAccent
            font.pixelSize: 36
        }
        Item { width: 1; height: 24 }
        PlainText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Please scan this QRCode in Vexora mobile application"
            color: Theme.onAccentSecondary
            font.pixelSize: 16
        }
        Item { width: 1; height: 50 }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 250
            height: 250
            radius: 8
            color: Theme.codeGround
            border.color: Theme.onAccentOutline
            border.width: 2

            Image {
                objectName: "qrImage"
                anchors.fill: parent
                anchors.margins: 12
                visible: controller.state === QrScreenController.ShowingCode
                source: controller.qrSource
                sourceSize: Qt.size(226, 226)
                smooth: false
                // Every code is shown once; keeping old ones in the pixmap cache only costs memory.
                cache: false
                fillMode: Image.PreserveAspectFit
            }
            PlainText {
                objectName: "failureText"
                anchors.centerIn: parent
                width: parent.width - 24
                visible: controller.state === QrScreenController.CodeFailed
                         || controller.state === QrScreenController.PairingFailed
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: controller.stateText
                color: Theme.onCodeGround
                font.pixelSize: 16
            }
        }
        Item { width: 1; height: 40 }
        AbstractButton {
            objectName: "refreshButton"
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: refreshRow.implicitWidth + 16
            implicitHeight: refreshRow.implicitHeight + 12
            Accessible.name: IconFont.label(IconFont.RefreshQr)
            onClicked: controller.refreshQr()

            contentItem: Row {
                id: refreshRow
                spacing: 6
                PlainText {
                    text: IconFont.glyph(IconFont.RefreshQr)
                    font.family: IconFont.family
                    color: Theme.onAccentAction
                    font.pixelSize: 18
                }
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Refresh QR"
                    color: Theme.onAccentAction
                    font.pixelSize: 14
                }
            }
        }
        Item { width: 1; height: 10 }
        PlainText {
            objectName: "versionLine"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: controller.versionLine
            color: Theme.onAccentHint
        }
    }

    Column {
        objectName: "updateNotice"
        anchors.centerIn: parent
        visible: controller.state === QrScreenController.UpdateRequired
        spacing: 0

        AppIcon {
            anchors.horizontalCenter: parent.horizontalCenter
            size: 150
        }
        Item { width: 1; height: 50 }
        PlainText {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "New update is available, please update the application"
            font.pixelSize: 20
        }
        Item { width: 1; height: 20 }
        Button {
            objectName: "updateButton"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            text: "UPDATE"
            font.pixelSize: 16
            palette.buttonText: Theme.infoText
            onClicked: controller.openDownloads()
        }
    }

    Loader {
        objectName: "homeLoader"
        anchors.fill: parent
        active: controller.state === QrScreenController.Home
        Component.onCompleted: setSource("HomeScreen.qml", { router: screen.router })
    }
}
