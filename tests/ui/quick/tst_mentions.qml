import QtQuick
import QtTest
import Vexora.Ui
import VexoraTest

TestCase {
    id: test
    name: "Mentions"
    when: windowShown
    visible: true
    width: 650
    height: 700

    readonly property var team: [
        { name: "Alice Moreau", pin: "1001", inRoster: true, isAdmin: true },
        { name: "alba", pin: "1002", inRoster: false, isAdmin: false },
        { name: "Bruno", pin: "2001", inRoster: true, isAdmin: false },
    ]

    SignalSpy {
        id: canSendSpy
        signalName: "canSendChanged"
    }

    Component {
        id: pageComponent
        DetailPage {
            width: 650
            height: 700
        }
    }

    function init() {
        TestDriver.reset()
        TestDriver.lifecycle(2)
        TestDriver.lifecycle(4) // connected: what the page sends reaches the fake link
    }

    // The open chat `name`, its composer focused; a group gets its details unless told otherwise.
    function openChat(name, isGroup, withDetails) {
        const uid = TestDriver.addConversation(name, isGroup, 2, 0)
        TestDriver.openConversation(uid)
        const page = createTemporaryObject(pageComponent, test, { uid: uid })
        verify(page)
        if (isGroup && withDetails)
            TestDriver.deliverGroupDetails(name, team)
        const field = findChild(page, "composerField")
        field.forceActiveFocus()
        return page
    }

    function type(text) {
        for (const c of text)
            keyClick(c)
    }

    function shownNames(page) {
        const rows = findChild(page, "mentionRows")
        const names = []
        for (let i = 0; i < rows.count; ++i)
            names.push(rows.itemAtIndex(i).name)
        return names
    }

    function test_typingOffersAndTheMouseChooses() {
        const page = openChat("Team", true, true)
        const field = findChild(page, "composerField")
        const box = findChild(page, "mentionList")
        compare(box.visible, false)
        type("hi @al")
        tryCompare(box, "visible", true)
        compare(shownNames(page), ["Alice Moreau", "alba"])
        const rows = findChild(page, "mentionRows")
        const stranger = rows.itemAtIndex(1)
        compare(findChild(stranger, "firstLine").text, "1002")
        compare(findChild(stranger, "secondLine").text, "~alba")
        compare(stranger.Accessible.name, "1002, ~alba")
        // Opens upwards from the composer row, no wider than the window less 350.
        const fieldBottom = field.mapToItem(page, 0, field.height).y
        verify(box.mapToItem(page, 0, box.height).y < fieldBottom)
        verify(box.width <= test.Window.width - 350)
        compare(box.height, 2 * stranger.height)

        mouseClick(stranger)
        compare(field.text, "hi @alba ")
        compare(field.cursorPosition, 9)
        compare(box.visible, false)
        verify(field.activeFocus)
        compare(page.controller.canSend, true)
        compare(TestDriver.messageCount(page.uid), 2)
    }

    function test_enterChoosesWithoutSending() {
        const page = openChat("Team", true, true)
        const field = findChild(page, "composerField")
        type("see @")
        compare(shownNames(page), ["Alice Moreau", "alba", "Bruno"])
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Return)
        compare(field.text, "see @alba ")
        compare(field.cursorPosition, 10)
        compare(findChild(page, "mentionList").visible, false)
        compare(TestDriver.messageCount(page.uid), 2)
        // Enter again sends exactly what the field shows.
        type("now")
        keyClick(Qt.Key_Return)
        compare(field.text, "")
        compare(TestDriver.messageCount(page.uid), 3)
        TestDriver.advanceSeconds(4)
        compare(TestDriver.lastSentText(), "see @alba now")
    }

    function test_tabChoosesAndLeavesTheSendButtonAlone() {
        const page = openChat("Team", true, true)
        const field = findChild(page, "composerField")
        type("@b")
        canSendSpy.target = page.controller
        canSendSpy.clear()
        keyClick(Qt.Key_Tab)
        compare(field.text, "@Bruno ")
        compare(canSendSpy.count, 0) // the word is the whole text, yet the button never went off
        verify(field.activeFocus)
    }

    function test_escapeAndTheCaretClose() {
        const page = openChat("Team", true, true)
        const field = findChild(page, "composerField")
        const box = findChild(page, "mentionList")
        type("@al")
        compare(box.visible, true)
        keyClick(Qt.Key_Left) // into the word
        compare(box.visible, false)
        keyClick(Qt.Key_End)
        compare(box.visible, true)
        keyClick(Qt.Key_Escape)
        compare(box.visible, false)
        compare(field.text, "@al")
        keyClick(Qt.Key_Return) // the list is closed: Enter sends
        compare(field.text, "")
        compare(TestDriver.messageCount(page.uid), 3)
    }

    function test_theListFillsInWhenTheDetailsArrive() {
        const page = openChat("Team", true, false)
        const box = findChild(page, "mentionList")
        type("@")
        compare(box.visible, false)
        TestDriver.deliverGroupDetails("Team", team)
        tryCompare(box, "visible", true)
        compare(shownNames(page).length, 3)
    }

    function test_aContactChatOffersNobody() {
        const page = openChat("Ann", false, false)
        type("@")
        compare(findChild(page, "mentionList").visible, false)
        compare(findChild(page, "composerField").text, "@")
    }
}
