import QtQuick
import QtTest
import Vexora.Ui
import VexoraTest

// The bubbles by right-click and by keyboard: the menu at the pointer, the focus frame and its
// moves, the menu, reply and copy keys, the forward dialog without the mouse.
TestCase {
    id: test
    name: "Keyboard"
    when: windowShown
    visible: true
    width: 1000
    height: 700

    Component {
        id: pageComponent
        DetailPage {
            width: 1000
            height: 700
        }
    }

    function init() {
        TestDriver.reset()
        TestDriver.lifecycle(2)
        TestDriver.lifecycle(4) // connected: what the page sends reaches the fake link
        ActionsDriver.clearClipboard()
    }

    function openPage(uid) {
        TestDriver.openConversation(uid)
        const page = createTemporaryObject(pageComponent, test, { uid: uid })
        verify(page)
        const list = findChild(page, "messageList")
        tryVerify(() => list.count === 0 || list.itemAtIndex(0) !== null)
        tryVerify(() => findChild(page, "composerField").activeFocus)
        return page
    }

    function list(page) { return findChild(page, "messageList") }
    function field(page) { return findChild(page, "composerField") }
    function focusedItem(page) { return page.Window.activeFocusItem }

    // The row whose bubble wears the focus frame; fails unless exactly one does and it has the
    // keyboard.
    function framedRow(page) {
        const view = list(page)
        const row = focusedItem(page)
        verify(row !== null && row.isBubble !== undefined, "the keyboard is not on a bubble but on " + row)
        compare(row, view.itemAtIndex(page.controller.focusedRow))
        verify(findChild(row, "focusFrame").visible)
        return row
    }

    function menuOf(row) {
        return findChild(row, "pointerMenu")
    }

    // Moves the menu's highlight to the entry `label` with the arrow keys and takes it.
    function chooseByKeys(menu, label) {
        tryCompare(menu, "opened", true)
        for (let i = 0; i < menu.count; ++i) {
            keyClick(Qt.Key_Down)
            if (menu.itemAt(menu.currentIndex).text === label) {
                keyClick(Qt.Key_Return)
                tryCompare(menu, "visible", false)
                return
            }
        }
        fail("no entry " + label)
    }

    function test_rightClickOpensTheCornerMenuAtThePointer() {
        const uid = TestDriver.addConversation("Ann", false, 1, 0)
        ActionsDriver.addSentMessage(uid, "mine")
        const page = openPage(uid)
        let row = list(page).itemAtIndex(1) // Ann's, at the left: the menu has room to the right
        mouseClick(row, 60, row.height / 2, Qt.RightButton)
        let menu = menuOf(row)
        tryCompare(menu, "opened", true)
        compare(menu.x, 60)
        keyClick(Qt.Key_Escape)
        tryCompare(menu, "visible", false)

        row = list(page).itemAtIndex(0)
        const text = findChild(row, "messageText")
        const at = text.mapToItem(row, 10, text.height / 2)
        mouseClick(row, at.x, at.y, Qt.RightButton)
        menu = menuOf(row)
        verify(menu)
        tryCompare(menu, "opened", true)
        const labels = []
        for (let i = 0; i < menu.count; ++i)
            labels.push(menu.itemAt(i).text)
        compare(labels, ["Message info", "Reply", "Forward", "Copy text", "Retract", "Delete"])
        compare(labels, row.menuEntries.map(e => e.label)) // what the corner button offers
        // Under the pointer, pushed in where the window's edges leave no room.
        const inside = (v, from, size) => v >= from && v <= from + size
        verify(inside(at.x, menu.x, menu.width) && inside(at.y, menu.y, menu.height),
               "menu at " + menu.x + "," + menu.y + ", pointer at " + at.x + "," + at.y)
        mouseClick(menu.itemAt(3))
        tryCompare(menu, "visible", false)
        compare(ActionsDriver.clipboardText(), "mine")
    }

    function test_focusMovesFromBubbleToBubble() {
        const uid = TestDriver.addConversation("Ann", false, 3, 2)
        TestDriver.placeUnreadMarker(uid) // a card the focus passes over, above the two unread
        const page = openPage(uid)
        const view = list(page)
        compare(view.count, 4)
        verify(!view.itemAtIndex(2).isBubble)

        const steps = [
            [Qt.Key_Up, Qt.ControlModifier, 0], // from the composer: the newest
            [Qt.Key_Up, Qt.NoModifier, 1],
            [Qt.Key_Up, Qt.NoModifier, 3], // over the unread divider
            [Qt.Key_Up, Qt.NoModifier, 3], // the oldest stays
            [Qt.Key_End, Qt.NoModifier, 0],
            [Qt.Key_Down, Qt.NoModifier, 0], // the newest stays
            [Qt.Key_Home, Qt.NoModifier, 3],
            [Qt.Key_Down, Qt.NoModifier, 1],
        ]
        for (const [key, modifiers, row] of steps) {
            keyClick(key, modifiers)
            compare(framedRow(page).index, row)
        }

        // A new message keeps the focus on its bubble.
        const framed = framedRow(page).accessibleText
        ActionsDriver.arrive(uid, "news")
        tryVerify(() => view.itemAtIndex(0) !== null && view.itemAtIndex(0).accessibleText.startsWith("Ann, news"))
        compare(framedRow(page).accessibleText, framed)

        keyClick(Qt.Key_Escape)
        verify(field(page).activeFocus)
        compare(findChild(view.itemAtIndex(page.controller.focusedRow), "focusFrame").visible, false)

        // Shift+Tab from the composer, and the list is in the Tab order.
        keyClick(Qt.Key_Backtab, Qt.ShiftModifier)
        compare(framedRow(page).index, 0)
        verify(view.activeFocusOnTab)
    }

    function test_screenReaderHearsEachBubbleAsItGetsTheFocus() {
        const uid = TestDriver.addConversation("Ann", false, 2, 0)
        ActionsDriver.addSentMessage(uid, "mine")
        const page = openPage(uid)
        keyClick(Qt.Key_Up, Qt.ControlModifier)
        let row = focusedItem(page)
        compare(row.Accessible.role, Accessible.ListItem)
        compare(row.Accessible.name, row.accessibleText)
        verify(row.Accessible.name.startsWith("You, mine, "))
        keyClick(Qt.Key_Up)
        row = focusedItem(page)
        verify(row.Accessible.name.startsWith("Ann, Ann says 1, "))
        compare(list(page).Accessible.name, "Messages")
    }

    function test_enterOnAQuoteJumpsToTheQuotedBubble() {
        const uid = TestDriver.addConversation("Ann", false, 60, 0)
        TestDriver.addQuotingMessage(uid, "about that", 50) // "Ann says 9", far up the list
        const page = openPage(uid)
        const view = list(page)
        keyClick(Qt.Key_Up, Qt.ControlModifier)
        compare(framedRow(page).index, 0)
        keyClick(Qt.Key_Return)
        const quoted = 51
        tryCompare(page.controller, "focusedRow", quoted)
        tryVerify(() => view.itemAtIndex(quoted) !== null && view.itemAtIndex(quoted).highlighted)
        tryCompare(focusedItem(page), "index", quoted)
        verify(framedRow(page).accessibleText.startsWith("Ann, Ann says 9, "))
        // Enter on a bubble without a quote does nothing.
        keyClick(Qt.Key_Return)
        compare(page.controller.focusedRow, quoted)
    }

    function test_replyKeys_data() {
        return [
            { tag: "R", modifiers: Qt.NoModifier },
            { tag: "Ctrl+R", modifiers: Qt.ControlModifier },
        ]
    }
    function test_replyKeys(data) {
        const uid = TestDriver.addConversation("Ann", false, 2, 0)
        const page = openPage(uid)
        keyClick(Qt.Key_Up, Qt.ControlModifier)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_R, data.modifiers)
        tryVerify(() => findChild(page, "replyBox").visible)
        compare(page.controller.replyText, "Ann says 0")
        tryVerify(() => field(page).activeFocus)
        compare(field(page).text, "") // the R is no letter typed
        // Esc on a bubble goes back to the composer and leaves the reply where it is.
        keyClick(Qt.Key_Up, Qt.ControlModifier)
        framedRow(page)
        keyClick(Qt.Key_Escape)
        verify(field(page).activeFocus)
        verify(findChild(page, "replyBox").visible)
    }

    function test_replyKeyOnAPendingMessageDoesNothing() {
        const uid = TestDriver.addConversation("Ann", false, 1, 0)
        TestDriver.addSentMessage(uid, "on its way", 0, true)
        const page = openPage(uid)
        keyClick(Qt.Key_Up, Qt.ControlModifier)
        keyClick(Qt.Key_R, Qt.ControlModifier)
        wait(0)
        compare(page.controller.hasReply, false)
        compare(framedRow(page).index, 0)
    }

    function test_copyKeys_data() {
        return [
            { tag: "text with markup, emoji, lines", text: "<b>bold?</b> \u{1F600}\u2764\uFE0F\nsecond line", file: false },
            { tag: "a file's caption", text: "the caption", file: true },
        ]
    }
    function test_copyKeys(data) {
        const uid = TestDriver.addConversation("Ann", false, 1, 0)
        if (data.file)
            TestDriver.addFileMessage(uid, 3, "report.pdf", 1234, data.text)
        else
            TestDriver.addReceivedMessage(uid, data.text)
        const page = openPage(uid)
        keyClick(Qt.Key_Up, Qt.ControlModifier)
        keyClick(Qt.Key_C, Qt.ControlModifier)
        compare(ActionsDriver.clipboardText(), data.text)
        compare(framedRow(page).index, 0) // the keyboard stays on the bubble
    }

    // A mouse selection copies what it covers; an emoji, drawn as an image, as its characters.
    function test_copyKeysLeaveAMouseSelectionAlone_data() {
        return [
            { tag: "words", text: "pick these words out", emoji: [] },
            { tag: "emoji", text: "a \u{1F44B}\u{1F3FD} b \u{1F1E9}\u{1F1EA} words out", emoji: ["\u{1F44B}\u{1F3FD}", "\u{1F1E9}\u{1F1EA}"] },
        ]
    }
    function test_copyKeysLeaveAMouseSelectionAlone(data) {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        TestDriver.addReceivedMessage(uid, data.text)
        const page = openPage(uid)
        const text = findChild(list(page).itemAtIndex(0), "messageText")
        mouseDrag(text, 2, text.height / 2, text.positionToRectangle(10).x - 2, 0)
        tryVerify(() => text.selectedText.length > 0)
        let selected = text.selectedText
        verify(selected.length < data.text.length)
        for (const emoji of data.emoji) {
            verify(selected.indexOf("\uFFFC") >= 0, "the emoji lie in the selection, as images")
            selected = selected.replace("\uFFFC", emoji)
        }
        keyClick(Qt.Key_C, Qt.ControlModifier)
        compare(ActionsDriver.clipboardText(), selected)
        verify(data.text.startsWith(selected))
    }

    // Open a chat, reach the third bubble from the composer, reply to it from its menu, send;
    // forward it to two chats; copy it; back to the composer. Not one mouse event.
    function test_keyboardOnlyWalk() {
        TestDriver.addConversation("Bob", true, 1, 0)
        TestDriver.addConversation("Cy", true, 1, 0)
        const uid = TestDriver.addConversation("Ann", true, 4, 0)
        const page = openPage(uid)

        keyClick(Qt.Key_Up, Qt.ControlModifier)
        keyClick(Qt.Key_Up)
        keyClick(Qt.Key_Up)
        let row = framedRow(page)
        compare(row.index, 2)
        compare(row.linkedText.indexOf("Ann says 1") >= 0, true)
        keyClick(Qt.Key_Menu)
        chooseByKeys(menuOf(row), "Reply")
        tryVerify(() => field(page).activeFocus)
        compare(page.controller.replyText, "Ann says 1")
        keyClick("o"); keyClick("k")
        keyClick(Qt.Key_Return)
        TestDriver.advanceSeconds(4)
        compare(TestDriver.lastSentText(), "ok")
        compare(page.controller.hasReply, false)

        // The reply is the newest now: the same bubble is the fourth.
        keyClick(Qt.Key_Up, Qt.ControlModifier)
        keyClick(Qt.Key_Up); keyClick(Qt.Key_Up); keyClick(Qt.Key_Up)
        row = framedRow(page)
        verify(row.accessibleText.indexOf("Ann says 1") >= 0)
        keyClick(Qt.Key_F10, Qt.ShiftModifier)
        chooseByKeys(menuOf(row), "Forward")
        const dialog = findChild(page, "forwardDialog")
        tryCompare(dialog, "opened", true)
        const search = findChild(page, "forwardSearch")
        tryVerify(() => search.activeFocus)
        wait(0) // the composer's focus request of the action has been handled by now
        verify(search.activeFocus)
        // Search, down into the list, tick; up to the search again for the second chat.
        keyClick("b")
        keyClick(Qt.Key_Down)
        verify(!search.activeFocus)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Up)
        verify(search.activeFocus)
        keyClick(Qt.Key_Backspace)
        keyClick("c"); keyClick("y")
        keyClick(Qt.Key_Down)
        keyClick(Qt.Key_Space)
        compare(findChild(page, "selectedNames").text, "Bob, Cy")
        keyClick(Qt.Key_Tab) // Cancel
        keyClick(Qt.Key_Tab) // Forward
        compare(focusedItem(page).objectName, "forwardConfirm")
        keyClick(Qt.Key_Return)
        tryCompare(dialog, "visible", false)
        TestDriver.advanceSeconds(4)
        compare(ActionsDriver.sentTextsTo("group-Bob"), ["Ann says 1"])
        compare(ActionsDriver.sentTextsTo("group-Cy"), ["Ann says 1"])

        tryVerify(() => field(page).activeFocus)
        keyClick(Qt.Key_Up, Qt.ControlModifier)
        keyClick(Qt.Key_Up); keyClick(Qt.Key_Up); keyClick(Qt.Key_Up)
        row = framedRow(page)
        keyClick(Qt.Key_Menu)
        chooseByKeys(menuOf(row), "Copy text")
        compare(ActionsDriver.clipboardText(), "Ann says 1")
        tryVerify(() => focusedItem(page).index === 3) // the menu gives the keyboard back
        compare(framedRow(page).index, 3)
        keyClick(Qt.Key_Escape)
        verify(field(page).activeFocus)
    }

    function test_forwardListByKeyboard() {
        TestDriver.addConversation("Bob", true, 1, 0)
        const uid = TestDriver.addConversation("Ann", true, 1, 0)
        const page = openPage(uid)
        page.controller.actions.choose(list(page).itemAtIndex(0).globalId, 4)
        tryVerify(() => findChild(page, "forwardSearch") !== null)
        const search = findChild(page, "forwardSearch")
        tryVerify(() => search.activeFocus)
        wait(0)
        const forwardList = findChild(page, "forwardList")
        keyClick(Qt.Key_Down)
        verify(forwardList.activeFocus)
        const first = focusedItem(page)
        compare(first.Accessible.role, Accessible.CheckBox)
        verify(findChild(first, "forwardFocusFrame").visible)
        keyClick(Qt.Key_Space)
        verify(first.ticked)
        compare(first.Accessible.checked, true)
        keyClick(Qt.Key_Space) // and off again
        verify(!first.ticked)
        keyClick(Qt.Key_Up) // from the first row back to the search
        verify(search.activeFocus)
    }
}
