import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vexora.Ui

// The upload dialog: the picked file, a caption, the sealing and upload bars, and
// "Cancel" beside "Upload" or "Send". A click outside closes it only before sealing has started;
// Esc closes it then, and afterwards asks before the file is thrown away.
Dialog {
    id: dialog
    readonly property PopupPalette themeColors: PopupPalette { popup: dialog }

    required property UploadDialogController controller

    objectName: "uploadDialog"
    modal: true
    closePolicy: controller.outsideClickCloses ? Popup.CloseOnPressOutside : Popup.NoAutoClose
    title: controller.title
    anchors.centerIn: parent
    width: 360

    onOpened: caption.forceActiveFocus()
    onClosed: if (!closedByButton) controller.dismiss()
    property bool closedByButton: false

    Connections {
        target: dialog.controller
        function onOpened() {
            caption.text = ""
            dialog.closedByButton = false
            dialog.open()
        }
        function onCloseRequested() {
            dialog.closedByButton = true
            discardQuestion.close()
            dialog.close()
        }
        function onDiscardAsked() { discardQuestion.open() }
    }

    Dialog {
        id: discardQuestion
        readonly property PopupPalette themeColors: PopupPalette { popup: discardQuestion }
        objectName: "discardQuestion"
        parent: dialog.parent
        anchors.centerIn: parent
        width: 300
        modal: true
        closePolicy: Popup.CloseOnEscape
        title: "Vexora"
        onOpened: keep.forceActiveFocus()
        onClosed: if (dialog.opened) caption.forceActiveFocus()

        Label {
            textFormat: Text.PlainText
            objectName: "discardText"
            text: "Discard this file?"
        }
        footer: DialogButtonBox {
            Button {
                id: keep
                objectName: "discardKeep"
                text: "Keep"
                onClicked: discardQuestion.close()
            }
            Button {
                objectName: "discardConfirm"
                text: "Discard"
                onClicked: dialog.controller.cancel()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        Keys.onEscapePressed: dialog.controller.escapePressed()

        Image {
            objectName: "uploadPreview"
            visible: dialog.controller.isPhoto
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 300
            Layout.preferredHeight: 300
            source: dialog.controller.previewSource
            sourceSize: Qt.size(600, 600)
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            Rectangle {
                anchors.fill: parent
                visible: parent.status !== Image.Ready
                color: Theme.placeholder
                PlainText {
                    anchors.centerIn: parent
                    text: IconFont.glyph(IconFont.Photo)
                    font.family: IconFont.family
                    font.pixelSize: 96
                    color: Theme.placeholderIcon
                }
            }
        }

        Row {
            visible: !dialog.controller.isPhoto
            Layout.preferredWidth: 250
            Layout.preferredHeight: 50
            spacing: 8
            PlainText {
                anchors.verticalCenter: parent.verticalCenter
                text: dialog.controller.kindGlyph
                font.family: IconFont.family
                font.pixelSize: 40
                color: dialog.controller.kindColor
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                PlainText {
                    objectName: "uploadName"
                    width: 200
                    text: dialog.controller.nameText
                    font.bold: true
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                PlainText {
                    text: dialog.controller.detailText
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
            }
        }

        Label {
            textFormat: Text.PlainText
            text: "Caption"
            color: Theme.textMuted
            font.weight: Font.DemiBold
        }
        TextField {
            id: caption
            objectName: "uploadCaption"
            Layout.fillWidth: true
            maximumLength: dialog.controller.captionLimit > 0 ? dialog.controller.captionLimit : 32767
            Accessible.name: "Caption"
            Keys.onReturnPressed: (event) => {
                dialog.controller.enterPressed(caption.text)
                event.accepted = true
            }
            Keys.onEnterPressed: (event) => {
                dialog.controller.enterPressed(caption.text)
                event.accepted = true
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "captionCounter"
            visible: dialog.controller.captionLimit > 0
            Layout.alignment: Qt.AlignRight
            text: caption.length + "/" + dialog.controller.captionLimit
            color: Theme.textMuted
            font.pixelSize: 11
        }

        ColumnLayout {
            visible: dialog.controller.progressText.length > 0
            Layout.fillWidth: true
            ProgressBar {
                objectName: "uploadProgress"
                Layout.fillWidth: true
                value: dialog.controller.progressFraction
                palette.dark: dialog.controller.progressColor
            }
            Label {
                textFormat: Text.PlainText
                objectName: "uploadProgressText"
                text: dialog.controller.progressText
                color: dialog.controller.progressColor
            }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "uploadError"
            visible: dialog.controller.errorText.length > 0
            Layout.fillWidth: true
            text: dialog.controller.errorText
            color: Theme.error
            elide: Text.ElideRight
        }

        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "uploadCancel"
                Layout.fillWidth: true
                flat: true
                Accessible.name: "Cancel"
                contentItem: IconLabelText { glyph: IconFont.glyph(IconFont.WindowClose); label: "Cancel" }
                onClicked: dialog.controller.cancel()
            }
            Button {
                objectName: "uploadPrimary"
                Layout.fillWidth: true
                flat: true
                visible: dialog.controller.primaryText.length > 0
                Accessible.name: dialog.controller.primaryText
                contentItem: IconLabelText { glyph: dialog.controller.primaryGlyph; label: dialog.controller.primaryText }
                onClicked: dialog.controller.primary(caption.text)
            }
        }
    }

    component IconLabelText: Row {
        property string glyph
        property string label
        spacing: 6
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.glyph
            font.family: IconFont.family
            font.pixelSize: 18
            color: Theme.accentText
        }
        PlainText {
            anchors.verticalCenter: parent.verticalCenter
            text: parent.label
            font.pixelSize: 14
            color: Theme.accentText
        }
    }
}
