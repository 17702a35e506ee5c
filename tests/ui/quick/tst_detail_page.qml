import QtQuick
import QtTest
import Vexora.Ui
import VexoraTest

TestCase {
    id: test
    name: "DetailPage"
    when: windowShown
    visible: true
    width: 650
    height: 700

    // Command types the desktop publishes.
    readonly property int newMessageType: 4
    readonly property int messageRequestType: 5
    readonly property int actionType: 8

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

    function openPage(uid) {
        TestDriver.openConversation(uid)
        const page = createTemporaryObject(pageComponent, test, { uid: uid })
        verify(page)
        const list = findChild(page, "messageList")
        tryVerify(() => list.count === 0 || list.itemAtIndex(0) !== null)
        return page
    }

    function controllerOf(page) {
        return page.controller
    }

    function count(values, wanted) {
        return values.filter(v => v === wanted).length
    }

    function test_rightClickOnAMisspeltWordOffersItsFixes() {
        const page = openPage(TestDriver.addConversation("Ann", false, 3, 0))
        const field = findChild(page, "composerField")
        field.forceActiveFocus()
        field.text = "I sea teh wrold"
        const menu = findChild(page, "spellMenu")
        const end = field.positionToRectangle(14)
        mouseClick(field, end.x, end.y + end.height / 2, Qt.RightButton)
        tryCompare(menu, "opened", true)
        compare(menu.found.word, "wrold")
        const labels = []
        for (let i = 0; i < menu.count; ++i)
            if (menu.itemAt(i).text)
                labels.push(menu.itemAt(i).text)
        verify(labels.includes("world"))
        verify(labels.length <= 7)
        compare(labels.slice(-2), ["Add to dictionary", "Ignore"])
        for (let i = 0; i < menu.count; ++i)
            if (menu.itemAt(i).text === "world")
                menu.itemAt(i).triggered()
        compare(field.text, "I sea teh world")
        tryCompare(menu, "opened", false)

        // "Ignore" leaves the word alone from then on: no menu on it any more.
        const teh = field.positionToRectangle(8)
        mouseClick(field, teh.x, teh.y + teh.height / 2, Qt.RightButton)
        tryCompare(menu, "opened", true)
        compare(menu.found.word, "teh")
        findChild(menu.contentItem, "spell_ignore").triggered()
        tryCompare(menu, "opened", false)
        mouseClick(field, teh.x, teh.y + teh.height / 2, Qt.RightButton) // handled as it is clicked
        compare(menu.visible, false)
        compare(field.activeFocus, true)
    }

    function test_enterSendsShiftEnterBreaksTheLine() {
        const page = openPage(TestDriver.addConversation("Ann", false, 3, 0))
        const field = findChild(page, "composerField")
        field.forceActiveFocus()
        keyClick("h"); keyClick("i")
        keyClick(Qt.Key_Return, Qt.ShiftModifier)
        keyClick("y"); keyClick("o")
        compare(field.text, "hi\nyo")
        keyClick(Qt.Key_Return)
        compare(field.text, "")
        compare(TestDriver.messageCount(controllerOf(page).uid), 4)
        // Sent after the delivery delay, not before.
        compare(count(TestDriver.sentTypes(), newMessageType), 0)
        TestDriver.advanceSeconds(4)
        compare(TestDriver.lastSentText(), "hi\nyo")
    }

    function test_blankTextCannotBeSent() {
        const page = openPage(TestDriver.addConversation("Ann", false, 3, 0))
        const field = findChild(page, "composerField")
        field.forceActiveFocus()
        keyClick(Qt.Key_Space); keyClick(Qt.Key_Space)
        compare(controllerOf(page).canSend, false)
        compare(findChild(page, "sendButton").enabled, false)
        keyClick(Qt.Key_Return)
        compare(TestDriver.messageCount(controllerOf(page).uid), 3)
        keyClick("a")
        compare(controllerOf(page).canSend, true)
    }

    function test_emojiIsAppendedWithABlankAndThePickerStaysOpen() {
        const page = openPage(TestDriver.addConversation("Ann", false, 3, 0))
        const field = findChild(page, "composerField")
        field.forceActiveFocus()
        keyClick("o"); keyClick("k")
        field.cursorPosition = 0
        mouseClick(findChild(page, "emojiButton"))
        const grid = findChild(page, "emojiGrid")
        tryCompare(grid, "visible", true)
        tryVerify(() => grid.height > 200 && grid.itemAtIndex(0) !== null) // laid out
        const first = grid.itemAtIndex(0)
        mouseClick(first)
        compare(field.text, "ok" + first.modelData + " ")
        compare(field.cursorPosition, field.length)
        compare(controllerOf(page).canSend, true)
        compare(grid.visible, true)
        const button = findChild(page, "emojiButton")
        compare([button.symbol, button.Accessible.name], [IconFont.Dismiss, "Close emoji"])
        mouseClick(button)
        tryCompare(grid, "visible", false)
        compare(button.symbol, IconFont.Emoji)
        verify(field.activeFocus)

        // Sending closes an open picker.
        mouseClick(button)
        tryCompare(grid, "visible", true)
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        tryCompare(grid, "visible", false)
        compare(field.text, "")
    }

    function test_replyFromTheHoverButton() {
        const page = openPage(TestDriver.addConversation("Ann", false, 3, 0))
        const list = findChild(page, "messageList")
        const row = list.itemAtIndex(0)
        compare(findChild(row, "replyButton"), null)
        mouseMove(row, 40, row.height / 2)
        tryVerify(() => findChild(row, "replyButton") !== null)
        mouseClick(findChild(row, "replyButton"))
        const box = findChild(page, "replyBox")
        tryCompare(box, "visible", true)
        compare(controllerOf(page).replyText, "Ann says 2")
        mouseClick(findChild(page, "closeReply"))
        tryCompare(box, "visible", false)
    }

    // Esc closes the topmost of the emoji picker, the reply box and the side panel, from the
    // composer or any other control of the pane, and with nothing open does nothing at all.
    function test_escClosesTheTopmostAndNothingMore() {
        const page = openPage(TestDriver.addConversation("Ann", false, 3, 0))
        controllerOf(page).menuSelected(4) // contact info
        tryCompare(controllerOf(page), "infoPanelShown", true)
        controllerOf(page).replyTo(0)
        const box = findChild(page, "replyBox")
        tryCompare(box, "visible", true)
        mouseClick(findChild(page, "emojiButton"))
        const grid = findChild(page, "emojiGrid")
        tryCompare(grid, "visible", true)

        findChild(page, "composerField").forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(grid, "visible", false)
        compare(box.visible, true)
        findChild(page, "detailMenuButton").forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(box, "visible", false)
        compare(controllerOf(page).infoPanelShown, true)
        keyClick(Qt.Key_Escape)
        tryCompare(controllerOf(page), "infoPanelShown", false)
        compare(controllerOf(page).paneKeyPressed(Qt.Key_Escape, Qt.NoModifier), DetailPageController.NoAction)
    }

    function test_pageKeysScrollAndCtrlEndGoesToTheNewest() {
        const page = openPage(TestDriver.addConversation("Ann", false, 60, 0))
        const list = findChild(page, "messageList")
        findChild(page, "composerField").forceActiveFocus()
        const newest = list.contentY
        keyClick(Qt.Key_PageUp)
        fuzzyCompare(list.contentY, newest - 0.9 * list.height, 1)
        keyClick(Qt.Key_PageUp)
        fuzzyCompare(list.contentY, newest - 1.8 * list.height, 1)
        keyClick(Qt.Key_PageDown)
        fuzzyCompare(list.contentY, newest - 0.9 * list.height, 1)
        keyClick(Qt.Key_End, Qt.ControlModifier)
        const positioned = findChild(page, "positionedList")
        tryVerify(() => positioned.itemPositions.length > 0 && positioned.itemPositions[0].index === 0
                  && positioned.itemPositions[0].itemLeadingEdge >= 0
                  && positioned.itemPositions[0].itemLeadingEdge < 0.05)
        keyClick(Qt.Key_PageDown) // at the newest end already: stays
        fuzzyCompare(list.contentY, list.newestEndY, 1)
    }

    function test_aReplyChosenBeforeLeavingComesBackWithItsBox() {
        const uid = TestDriver.addConversation("Ann", false, 3, 0)
        let page = openPage(uid)
        controllerOf(page).replyTo(1)
        tryCompare(findChild(page, "replyBox"), "visible", true)
        page.destroy()
        wait(0)
        page = openPage(uid)
        tryCompare(findChild(page, "replyBox"), "visible", true)
        compare(controllerOf(page).replyText, "Ann says 1")
    }

    function test_bubblesAreNamedForScreenReaders() {
        const uid = TestDriver.addConversation("Ann", false, 1, 0)
        TestDriver.addSentMessage(uid, "see you", 9)
        const page = openPage(uid)
        const list = findChild(page, "messageList")
        const sent = list.itemAtIndex(0)
        compare(sent.Accessible.role, Accessible.ListItem)
        verify(/^You, see you, \d\d \w{3} \d\d:\d\d, Read$/.test(sent.Accessible.name), sent.Accessible.name)
        verify(list.itemAtIndex(1).Accessible.name.startsWith("Ann, Ann says 0, "), list.itemAtIndex(1).Accessible.name)
        for (const name of ["sendButton", "emojiButton", "attachButton", "detailMenuButton", "closeReply"])
            verify(findChild(page, name).Accessible.name.length > 1, name) // a word, not the glyph

        // As a screen reader finds them, through the accessibility interface of the window.
        const names = TestDriver.accessibleNames(page)
        verify(names.some(n => n.startsWith(Accessible.ListItem + ":You, see you, ")), names.join("\n"))
        verify(names.some(n => n.startsWith(Accessible.ListItem + ":Ann, Ann says 0, ")), names.join("\n"))
    }

    function test_scrollingUpLoadsOlderAndShowsTheDownButton() {
        const page = openPage(TestDriver.addConversation("Ann", false, 60, 0))
        const list = findChild(page, "messageList")
        const requestsAtOpen = count(TestDriver.sentTypes(), messageRequestType)
        const down = findChild(page, "scrollDownButton")
        compare(down.visible, false)
        list.contentY -= 30 // a first step up shows the button but loads nothing
        tryCompare(down, "visible", true)
        compare(controllerOf(page).loading, false)
        const loadingRow = findChild(page, "loadingRow")
        compare(loadingRow.height, 0)
        list.contentY = list.originY - list.topMargin // the oldest end, in one move of the bar
        tryCompare(controllerOf(page), "loading", true)
        tryCompare(loadingRow, "height", 30)
        compare(count(TestDriver.sentTypes(), messageRequestType), requestsAtOpen + 1)
        tryCompare(down, "visible", true)
        mouseClick(down)
        const positioned = findChild(page, "positionedList")
        tryVerify(() => positioned.itemPositions.length > 0 && positioned.itemPositions[0].index === 0
                  && positioned.itemPositions[0].itemLeadingEdge >= 0
                  && positioned.itemPositions[0].itemLeadingEdge < 0.05)
        tryCompare(down, "visible", false)
    }

    function test_aShortListNeverLoadsByItself() {
        const page = openPage(TestDriver.addConversation("Ann", false, 2, 0))
        const requestsAtOpen = count(TestDriver.sentTypes(), messageRequestType)
        // A transient outside the range while rows settle is no scroll of the user's.
        controllerOf(page).scrolled(20, 0)
        compare(controllerOf(page).loading, false)
        compare(count(TestDriver.sentTypes(), messageRequestType), requestsAtOpen)
    }

    function test_quoteJumpsToItsMessageAndHighlightsIt() {
        const uid = TestDriver.addConversation("Ann", false, 40, 0)
        TestDriver.addQuotingMessage(uid, "about that", 30)
        const page = openPage(uid)
        const list = findChild(page, "messageList")
        mouseClick(findChild(list.itemAtIndex(0), "quote"))
        const positioned = findChild(page, "positionedList")
        // The quoted message is row 31 now: its bottom edge 40 % up the viewport.
        tryVerify(() => positioned.itemPositions.some(p => p.index === 31))
        const target = positioned.itemPositions.find(p => p.index === 31)
        fuzzyCompare(target.itemLeadingEdge, 0.4, 0.01)
        tryCompare(list.itemAtIndex(31), "highlighted", true)
        TestDriver.advanceSeconds(1)
        tryCompare(list.itemAtIndex(31), "highlighted", false)
    }

    function test_jumpClampsAndReportsOnlyVisibleItems() {
        const page = openPage(TestDriver.addConversation("Ann", false, 30, 0))
        const positioned = findChild(page, "positionedList")
        positioned.jumpTo(500, 0.4)
        tryVerify(() => positioned.itemPositions.some(p => p.index === 29))
        positioned.jumpTo(0)
        tryVerify(() => positioned.itemPositions.length > 0 && positioned.itemPositions[0].index === 0)
        for (const p of positioned.itemPositions)
            verify(p.itemLeadingEdge < 1 && p.itemTrailingEdge > 0, JSON.stringify(p))
    }

    function test_reopeningRestoresTheFirstVisibleItem() {
        const uid = TestDriver.addConversation("Ann", false, 40, 0)
        let page = openPage(uid)
        let positioned = findChild(page, "positionedList")
        positioned.jumpTo(20, 0.25)
        tryVerify(() => positioned.itemPositions.some(p => p.index === 20))
        const before = positioned.itemPositions[0]
        page.destroy()
        wait(0)
        page = openPage(uid)
        positioned = findChild(page, "positionedList")
        tryVerify(() => positioned.itemPositions.length > 0)
        compare(positioned.itemPositions[0].index, before.index)
        fuzzyCompare(positioned.itemPositions[0].itemLeadingEdge, before.itemLeadingEdge, 0.01)
    }

    function test_unreadDividerGoesAfterFiveSeconds() {
        const uid = TestDriver.addConversation("Ann", false, 5, 2)
        TestDriver.placeUnreadMarker(uid)
        compare(TestDriver.messageCount(uid), 6)
        const page = openPage(uid)
        TestDriver.advanceSeconds(4)
        compare(TestDriver.messageCount(uid), 6)
        TestDriver.advanceSeconds(1)
        tryCompare(findChild(page, "messageList"), "count", 5)
    }

    function test_muteLabelFollowsThePhone() {
        const uid = TestDriver.addConversation("Ann", false, 3, 0)
        const page = openPage(uid)
        const before = count(TestDriver.sentTypes(), actionType)
        controllerOf(page).menuSelected(3)
        compare(count(TestDriver.sentTypes(), actionType), before + 1)
        compare(controllerOf(page).menuEntries[2].label, "Mute Chat") // until the phone says so
        TestDriver.setMuted(uid, true)
        tryVerify(() => controllerOf(page).menuEntries[2].label === "UnMute Chat")
    }

    // Where the link of a message text lies, as a point inside the text item.
    function linkPoint(text) {
        for (let x = 1; x < text.width; x += 2) {
            if (text.linkAt(x, text.height / 2) !== "")
                return Qt.point(x, text.height / 2)
        }
        return null
    }

    function test_linkOpensOnlyOnAShortPrimaryClick_data() {
        return [
            { tag: "click", button: Qt.LeftButton, heldSeconds: 0, opened: ["https://example.org/a"] },
            { tag: "held 1 s", button: Qt.LeftButton, heldSeconds: 1, opened: [] },
            { tag: "secondary button", button: Qt.RightButton, heldSeconds: 0, opened: [] },
        ]
    }
    function test_linkOpensOnlyOnAShortPrimaryClick(data) {
        const uid = TestDriver.addConversation("Ann", false, 2, 0)
        TestDriver.addReceivedMessage(uid, "see example.org/a")
        const page = openPage(uid)
        const text = findChild(findChild(page, "messageList").itemAtIndex(0), "messageText")
        const at = linkPoint(text)
        verify(at !== null)
        mousePress(text, at.x, at.y, data.button)
        TestDriver.advanceSeconds(data.heldSeconds)
        mouseRelease(text, at.x, at.y, data.button)
        compare(TestDriver.openedUrls, data.opened)
    }

    // Links are not underlined, except the one under the pointer.
    function test_linkIsUnderlinedOnlyWhileHovered() {
        const uid = TestDriver.addConversation("Ann", false, 2, 0)
        TestDriver.addReceivedMessage(uid, "see example.org/a and example.org/b")
        const page = openPage(uid)
        const text = findChild(findChild(page, "messageList").itemAtIndex(0), "messageText")
        const at = linkPoint(text)
        verify(at !== null)
        verify(!text.text.includes("underline"))
        mouseMove(text, at.x, at.y)
        tryVerify(() => text.hoveredLink !== "")
        tryVerify(() => (text.text.match(/underline/g) || []).length === 1, 5000, text.text)
        mouseMove(text, 1, 1)
        tryVerify(() => !text.text.includes("underline"), 5000, text.text)
    }

    function test_clearConfirmation_data() {
        return [
            { tag: "No", answer: "clearNo", actions: 0 },
            { tag: "Yes", answer: "clearYes", actions: 1 },
        ]
    }
    function test_clearConfirmation(data) {
        const uid = TestDriver.addConversation("Ann", false, 3, 0)
        const page = openPage(uid)
        const before = count(TestDriver.sentTypes(), actionType)
        controllerOf(page).menuSelected(2)
        const dialog = findChild(page, "clearDialog")
        tryCompare(dialog, "opened", true)
        mouseClick(findChild(page, data.answer))
        tryCompare(dialog, "visible", false)
        compare(count(TestDriver.sentTypes(), actionType), before + data.actions)
        // The messages go only when the phone confirms.
        compare(findChild(page, "messageList").count, 3)
    }
}
