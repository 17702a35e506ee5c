import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Dialogs
import QtQuick.Layouts
import Vexora.Ui

// One open conversation: header, messages (newest at the bottom), reply box and composer.
Rectangle {
    id: detail

    property string uid
    property real windowWidth: width + 350
    readonly property alias controller: pageController

    color: Theme.chatGround

    // Keys of the whole pane: the composer's field asks first, any other control of the pane
    // passes them on unhandled. The controller decides; the list's scrolling is here.
    function paneKey(event) {
        switch (pageController.paneKeyPressed(event.key, event.modifiers)) {
        case DetailPageController.NoAction:
            return false
        case DetailPageController.OlderPage:
            list.scrollPages(-1)
            return true
        case DetailPageController.NewerPage:
            list.scrollPages(1)
            return true
        default:
            return true
        }
    }
    Keys.onPressed: (event) => { event.accepted = paneKey(event) }

    DetailPageController {
        id: pageController
        uid: detail.uid
    }

    // The master page's search takes Ctrl+F only while no conversation is open.
    Shortcut {
        sequence: StandardKey.Find
        onActivated: pageController.openFindBar()
    }

    ScrollablePositionedList {
        id: positioned
        objectName: "positionedList"
        list: list
        storageKey: detail.uid
    }

    Binding {
        target: pageController.messages
        property: "windowWidth"
        value: detail.windowWidth
        when: pageController.messages !== null
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            objectName: "detailHeader"
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: Theme.accent

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 8
                spacing: 10

                ContactIcon {
                    radius: 18
                    name: pageController.title
                    isGroup: pageController.isGroup
                    profileUrl: pageController.profileUrl
                    Accessible.role: Accessible.Button
                    Accessible.name: pageController.title

                    TapHandler {
                        onTapped: pageController.avatarTapped()
                    }
                }
                PlainText {
                    objectName: "conversationTitle"
                    Layout.fillWidth: true
                    text: pageController.title
                    color: Theme.onAccent
                    font.pixelSize: 18
                    font.weight: Font.Medium
                    elide: Text.ElideRight
                }
                ToolButton {
                    objectName: "detailMenuButton"
                    text: IconFont.glyph(IconFont.Menu)
                    font.family: IconFont.family
                    font.pixelSize: 24
                    palette.buttonText: Theme.onAccent
                    background: Item {}
                    Accessible.name: IconFont.label(IconFont.Menu)
                    onClicked: menu.open()

                    Menu {
                        id: menu
                        readonly property PopupPalette themeColors: PopupPalette { popup: menu }
                        y: parent.height

                        Repeater {
                            model: pageController.menuEntries
                            delegate: PlainMenuItem {
                                required property var modelData
                                text: modelData.label
                                height: 32
                                onTriggered: pageController.menuSelected(modelData.value)
                            }
                        }
                    }
                }
            }
        }

        FindBar {
            objectName: "findBar"
            Layout.fillWidth: true
            visible: pageController.findBarOpen
            controller: pageController
        }

        Item {
            objectName: "loadingRow"
            Layout.fillWidth: true
            Layout.preferredHeight: pageController.loadingRowHeight

            BusyIndicator {
                palette.dark: Theme.accentText
                anchors.centerIn: parent
                width: 24
                height: 24
                running: pageController.loading
                visible: pageController.loading
            }
        }

        ListView {
            id: list
            objectName: "messageList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            verticalLayoutDirection: ListView.BottomToTop
            reuseItems: true
            spacing: 4
            topMargin: 8
            bottomMargin: 8
            model: pageController.messages
            // In the Tab order; Up/Down, Home/End, Enter, R, Ctrl+C, the Menu key and Esc work on
            // the focused bubble (the controller decides), other keys go on to the pane.
            activeFocusOnTab: true
            keyNavigationEnabled: false
            currentIndex: pageController.focusedRow
            Accessible.role: Accessible.List
            Accessible.name: "Messages"
            // By Tab onto the list itself; a control inside a bubble (a tile, a text selection)
            // that takes the focus keeps it.
            onActiveFocusChanged: if (activeFocus && (Window.activeFocusItem === list || Window.activeFocusItem === currentItem))
                                      pageController.bubblesFocused()
            Keys.onPressed: (event) => { event.accepted = pageController.bubbleKeyPressed(event.key, event.modifiers) }
            delegate: MessageRow {
                width: list.width
                controller: pageController
                onPhotoViewRequested: (row) => {
                    imageViewer.active = true
                    imageViewer.item.showRow(row)
                }
            }

            function scrollPages(pages) {
                contentY = pageController.pagedContentY(contentY, height, originY - topMargin, newestEndY, pages)
            }

            // Distance from the newest end, as the page's scroll rules read it.
            readonly property real newestEndY: originY + contentHeight - height + bottomMargin
            onContentYChanged: pageController.scrolled(newestEndY - contentY,
                                             contentHeight + topMargin + bottomMargin - height)
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.barDivider
        }

        ReplyBox {
            objectName: "replyBox"
            Layout.fillWidth: true
            visible: pageController.hasReply
            controller: pageController
        }

        Composer {
            id: composer
            Layout.fillWidth: true
            controller: pageController
            pane: detail
            attachment: attachment
            uploads: uploads
        }
    }

    // --- Attachments: the menu, the picker, the size alert, the upload dialog, drops ---
    UploadDialogController {
        id: uploads
        objectName: "uploads"
        conversationUid: detail.uid
        onSizeRefused: sizeAlert.open()
        onOpened: refusal.visible = false
        onRefused: (reason) => { refusal.text = reason; refusal.visible = true }
    }

    FileDropArea {
        anchors.fill: parent
        anchors.topMargin: 56
        controller: uploads
    }

    Attachment {
        id: attachment
        objectName: "attachmentMenu"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 10
        anchors.bottomMargin: 50 + composer.height
        onSelected: (kind) => {
            picker.kind = kind
            picker.open()
        }
    }

    FileDialog {
        id: picker
        property int kind: 4
        objectName: "filePicker"
        fileMode: FileDialog.OpenFile
        title: AttachmentMenuRules.pickerTitle(kind)
        nameFilters: AttachmentMenuRules.pickerFilters(kind)
        onAccepted: uploads.pick(selectedFile, kind)
        onRejected: uploads.dismiss()
    }

    Dialog {
        id: sizeAlert
        readonly property PopupPalette themeColors: PopupPalette { popup: sizeAlert }
        objectName: "sizeAlert"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.NoAutoClose
        title: "Vexora"
        Label { objectName: "sizeAlertText"; text: AttachmentMenuRules.uploadLimitText; textFormat: Text.PlainText }
        footer: DialogButtonBox {
            Button {
                objectName: "sizeAlertOk"
                text: "OK"
                onClicked: { sizeAlert.close(); uploads.dismiss() }
            }
        }
    }

    VisualMediaUploadWidget {
        controller: uploads
    }

    Label {
        id: refusal
        textFormat: Text.PlainText
        objectName: "dropRefusal"
        visible: false
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: composer.height + 16
        padding: 8
        color: Theme.onAccent
        background: Rectangle { radius: 4; color: Theme.toastGround }
        TapHandler { onTapped: refusal.visible = false }
    }

    RoundButton {
        objectName: "scrollDownButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 40
        anchors.bottomMargin: 100
        width: 40
        height: 40
        text: IconFont.glyph(IconFont.ScrollDown)
        font.family: IconFont.family
        font.pixelSize: 22
        Accessible.name: IconFont.label(IconFont.ScrollDown)
        palette.buttonText: Theme.iconStrong
        // Raised over the messages: a soft shadow under a white disc.
        background: Item {
            Rectangle {
                anchors.fill: parent
                anchors.topMargin: 2
                anchors.bottomMargin: -2
                radius: width / 2
                color: Theme.buttonShadow
            }
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.surface
            }
        }
        opacity: pageController.scrollDownShown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
        onClicked: pageController.scrollDownTapped()
    }

    Dialog {
        id: confirmClear
        readonly property PopupPalette themeColors: PopupPalette { popup: confirmClear }
        objectName: "clearDialog"
        anchors.centerIn: parent
        modal: true
        title: "Confirmation"

        Label { text: "Are you sure you want to clear history?"; textFormat: Text.PlainText }

        footer: DialogButtonBox {
            Button {
                objectName: "clearNo"
                text: "No"
                onClicked: { pageController.confirmClear(false); confirmClear.close() }
            }
            Button {
                objectName: "clearYes"
                text: "Yes"
                onClicked: { pageController.confirmClear(true); confirmClear.close() }
            }
        }
    }

    Connections {
        target: pageController
        function onJumpRequested(index, alignment) { positioned.jumpTo(index, alignment) }
        function onBubbleFocusRequested() { list.forceActiveFocus() }
        function onBubbleFocusMoved(row) { list.positionViewAtIndex(row, ListView.Contain) }
        function onBubbleMenuRequested(row) {
            list.positionViewAtIndex(row, ListView.Contain)
            list.itemAtIndex(row).openMenuAtCorner()
        }
        function onClearConfirmationRequested() { confirmClear.open() }
    }

    // --- The contact or group information panel, at the right edge over the messages ---
    // The group panel opens a participant's chat through the router; the shell hands it down.
    property Router router

    Loader {
        objectName: "infoPanelLoader"
        anchors.right: parent.right
        y: 56 // below the header
        active: pageController.infoPanelShown
        sourceComponent: pageController.isGroup ? groupInfoPanel : contactInfoPanel

        Component {
            id: contactInfoPanel
            ContactInfoWidget {
                uid: detail.uid
                router: detail.router
                windowHeight: detail.height // the pane is as high as the window
                onCloseRequested: pageController.closeInfoPanel()
            }
        }
        Component {
            id: groupInfoPanel
            GroupInfoWidget {
                uid: detail.uid
                router: detail.router
                windowHeight: detail.height
                onCloseRequested: pageController.closeInfoPanel()
            }
        }
    }

    // --- Message actions: the message info panel and the dialogs of the bubbles' menus ---
    MessageInfoPopup {
        objectName: "messageInfoPopup"
        anchors.right: parent.right
        y: 56 // below the header
        uid: detail.uid
        windowHeight: detail.height
    }

    MessageActionDialogs {
        anchors.fill: parent
        actions: pageController.actions
    }

    // --- The conversation's photos, over the whole window, made on the first photo shown ---
    Loader {
        id: imageViewer
        active: false
        sourceComponent: ImageViewer {
            messages: pageController.messages
            chatName: pageController.title
            onSaveAsRequested: (path, name) => viewerSaveAs.saveAs(path, name)
        }
    }
    SaveAsDialog {
        id: viewerSaveAs
        objectName: "viewerSaveAsDialog"
    }
}
