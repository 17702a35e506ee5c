import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Vexora.Ui

// "Settings": how the program fits the desktop. Every switch applies at once.
Rectangle {
    id: page

    property Router router
    readonly property UserSettings settings: controller.settings

    color: Theme.surface

    SettingsPageController {
        id: controller
    }

    Component.onCompleted: appearanceChoices.itemAt(page.settings.appearance).forceActiveFocus()
    Keys.onEscapePressed: page.router.pop()

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 56
            color: Theme.accentDeep

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 4
                spacing: 8

                ToolButton {
                    objectName: "settingsBackButton"
                    text: IconFont.glyph(IconFont.Back)
                    font.family: IconFont.family
                    font.pixelSize: 24
                    Accessible.name: IconFont.label(IconFont.Back)
                    palette.buttonText: Theme.onAccent
                    background: Item {}
                    onClicked: page.router.pop()
                }
                PlainText {
                    text: "Settings"
                    color: Theme.onAccent
                    font.pixelSize: 20
                    font.weight: Font.Medium
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                Item { Layout.fillWidth: true }
            }
        }

        Column {
            Layout.fillWidth: true
            Layout.topMargin: 8

            PlainText {
                x: 16
                topPadding: 8
                text: "Appearance"
                color: Theme.textMuted
                font.pixelSize: 13
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Row {
                objectName: "appearanceChoices"
                x: 8
                height: 48

                Repeater {
                    id: appearanceChoices
                    // In the order of the setting's values: system, light, dark.
                    model: ["System", "Light", "Dark"]

                    RadioButton {
                        required property int index
                        required property string modelData
                        objectName: "appearance" + modelData
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData
                        font.pixelSize: 15
                        palette.windowText: Theme.textStrong
                        Accessible.name: "Appearance: " + modelData
                        checked: page.settings.appearance === index
                        onToggled: {
                            page.settings.appearance = index
                            checked = Qt.binding(() => page.settings.appearance === index)
                        }
                    }
                }
            }
            SettingSwitch {
                objectName: "notificationsSwitch"
                text: "Notifications"
                value: page.settings.notifications
                onChosen: on => page.settings.notifications = on
            }
            SettingSwitch {
                objectName: "closeToTraySwitch"
                text: "Close to tray"
                enabled: page.settings.trayAvailable
                value: page.settings.closeToTray && page.settings.trayAvailable
                onChosen: on => page.settings.closeToTray = on
            }
            PlainText {
                objectName: "noTrayNote"
                visible: !page.settings.trayAvailable
                x: 16
                width: page.width - 32
                bottomPadding: 8
                wrapMode: Text.Wrap
                text: controller.noTrayText
                color: Theme.textMuted
                font.pixelSize: 13
            }
            SettingSwitch {
                objectName: "startAtLoginSwitch"
                text: "Start at login"
                value: page.settings.startAtLogin
                onChosen: on => page.settings.startAtLogin = on
            }
            SettingSwitch {
                objectName: "spellCheckingSwitch"
                text: "Spell checking"
                enabled: controller.dictionaries.length > 0
                value: page.settings.spellChecking && enabled
                onChosen: on => page.settings.spellChecking = on
            }
            ComboBox {
                objectName: "spellLanguageBox"
                x: 16
                width: page.width - 32
                visible: controller.dictionaries.length > 0
                enabled: page.settings.spellChecking
                model: controller.dictionaries
                currentIndex: controller.dictionaryIndex
                Accessible.name: "Spelling language"
                onActivated: index => controller.chooseDictionary(index)
            }
            PlainText {
                objectName: "noDictionaryNote"
                visible: controller.dictionaries.length === 0
                x: 16
                width: page.width - 32
                wrapMode: Text.Wrap
                text: controller.noDictionaryText
                color: Theme.textMuted
                font.pixelSize: 13
            }
        }

        Item { Layout.fillHeight: true }
    }

    // A switch that shows the setting, not the click: a change the setting refused springs back.
    component SettingSwitch: Switch {
        property bool value
        signal chosen(bool on)

        width: page.width
        height: 48
        leftPadding: 16
        rightPadding: 16
        font.pixelSize: 15
        palette.windowText: Theme.textStrong
        Accessible.name: text
        checked: value
        onToggled: {
            chosen(checked)
            checked = Qt.binding(() => value)
        }
    }
}
