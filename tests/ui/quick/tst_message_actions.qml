import QtQuick
import QtTest
import Vexora.Ui
import VexoraTest

TestCase {
    id: test
    name: "MessageActions"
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
    }

    function openPage(uid) {
        TestDriver.openConversation(uid)
        const page = createTemporaryObject(pageComponent, test, { uid: uid })
        verify(page)
        const list = findChild(page, "messageList")
        tryVerify(() => list.count === 0 || list.itemAtIndex(0) !== null)
        return page
    }

    // Hovers the bubble of row `index` until its drop-down button shows.
    function menuButton(page, index) {
        const row = findChild(page, "messageList").itemAtIndex(index)
        mouseMove(row, row.isReceived ? 40 : row.width - 40, row.height / 2)
        tryVerify(() => findChild(row, "contextMenuButton") !== null)
        return findChild(row, "contextMenuButton")
    }

    function choose(page, index, value) {
        const button = menuButton(page, index)
        mouseClick(button)
        const menu = findChild(button, "contextMenu")
        tryCompare(menu, "opened", true)
        let entry = null
        for (let i = 0; i < menu.count; ++i) {
            if (menu.itemAt(i).objectName === "menuEntry" + value)
                entry = menu.itemAt(i)
        }
        verify(entry, "no menu entry " + value)
        mouseClick(entry)
        tryCompare(menu, "visible", false)
    }

    function actionsNumbered(number) {
        return ActionsDriver.sentActions().filter(a => a.action === number)
    }

    function test_buttonShowsOnlyWhileThePointerIsOverTheBubble() {
        const uid = TestDriver.addConversation("Ann", false, 2, 0)
        ActionsDriver.addSentMessage(uid, "mine")
        const page = openPage(uid)
        const row = findChild(page, "messageList").itemAtIndex(0)
        compare(findChild(row, "contextMenuButton"), null)
        const button = menuButton(page, 0)
        compare(button.Accessible.name, "Message actions")
        verify(button.entries.length > 0) // which entries, the message menu's rules decide
        mouseMove(page, 5, 300)
        tryVerify(() => findChild(row, "contextMenuButton") === null)
    }

    function test_confirmation_data() {
        return [
            { tag: "delete, No", entry: 3, answer: "confirmNo", number: 2, sent: 0,
              question: "Do you want to delete this message?" },
            { tag: "delete, Yes", entry: 3, answer: "confirmYes", number: 2, sent: 1,
              question: "Do you want to delete this message?" },
            { tag: "retract, Yes", entry: 5, answer: "confirmYes", number: 3, sent: 1,
              question: "Do you want to retract this message?" },
        ]
    }
    function test_confirmation(data) {
        const uid = TestDriver.addConversation("Ann", false, 2, 0)
        const id = ActionsDriver.addSentMessage(uid, "mine")
        const page = openPage(uid)
        choose(page, 0, data.entry)
        const dialog = findChild(page, "confirmationDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.title, "Confirmation")
        compare(findChild(page, "confirmationText").text, data.question)
        mouseClick(page, 5, 5) // a click outside leaves it open
        compare(dialog.opened, true)
        mouseClick(findChild(page, data.answer))
        tryCompare(dialog, "visible", false)
        const sent = actionsNumbered(data.number)
        compare(sent.length, data.sent)
        if (data.sent > 0) {
            compare(sent[0].conversationID, uid)
            compare(sent[0].messageUuid, ActionsDriver.uuidOf(uid, id))
        }
        // Nothing changes here before the phone reports.
        compare(findChild(page, "messageList").count, 3)
    }

    function test_retryResendsTheFailedMessage() {
        const uid = TestDriver.addConversation("Ann", false, 2, 0)
        const id = ActionsDriver.addFailedMessage(uid, "lost")
        const page = openPage(uid)
        choose(page, 0, 6)
        verify(ActionsDriver.isPending(uid, id))
        compare(findChild(page, "messageList").itemAtIndex(0).pendingMark, 2) // failed until the echo
        compare(ActionsDriver.sentMessageTargets(), [])
        TestDriver.advanceSeconds(4)
        compare(ActionsDriver.sentMessageTargets(), [uid])
        compare(TestDriver.lastSentText(), "lost")
    }

    function test_groupInfoPanelFillsInWithoutReopening() {
        const uid = TestDriver.addConversation("Team", true, 1, 0)
        const halfPastMidnight = new Date(2026, 0, 15, 0, 30).getTime()
        const id = ActionsDriver.addSentMessage(uid, "hello team", halfPastMidnight + 60 * 60000)
        const page = openPage(uid)
        choose(page, 0, 1)
        const popup = findChild(page, "messageInfoPopup")
        tryCompare(popup, "visible", true)
        compare(popup.width, 350)
        compare(popup.height, 700 - 105)
        verify(findChild(popup, "recipientsSpinner").visible)
        compare(actionsNumbered(4).length, 1)
        compare(actionsNumbered(4)[0].messageUuid, ActionsDriver.uuidOf(uid, id))

        ActionsDriver.answerRecipients(uid, id, [
            { name: "Ann", timeRead: halfPastMidnight, timeDelivered: halfPastMidnight },
            { name: "Bob", timeRead: 0, timeDelivered: halfPastMidnight + 5 * 60000 },
        ])
        tryVerify(() => findChild(popup, "recipient1") !== null)
        compare(findChild(popup, "recipientsSpinner").visible, false)
        compare(findChild(findChild(popup, "recipient0"), "recipientRead").time, "15 Jan 24:30")
        compare(findChild(findChild(popup, "recipient1"), "recipientRead").time, "-")
        compare(findChild(findChild(popup, "recipient1"), "recipientDelivered").time, "15 Jan 24:35")
        compare(popup.visible, true)
        // Asked again with the list known: no second request. (The panel now covers the bubble.)
        page.controller.actions.choose(id, 1)
        compare(actionsNumbered(4).length, 1)
        mouseClick(findChild(popup, "messageInfoClose"))
        tryCompare(popup, "visible", false)
    }

    function test_singleInfoPanelAndForeignMessages() {
        const ann = TestDriver.addConversation("Ann", false, 2, 0)
        const bob = TestDriver.addConversation("Bob", false, 2, 0)
        const mine = ActionsDriver.addSentMessage(ann, "to Ann")
        const bobs = ActionsDriver.addSentMessage(bob, "to Bob")
        const page = openPage(ann)
        const popup = findChild(page, "messageInfoPopup")
        ActionsDriver.showMessageInfo(ann, bobs) // another conversation's message: ignored
        wait(0)
        compare(popup.visible, false)
        choose(page, 0, 1)
        tryCompare(popup, "visible", true)
        compare(actionsNumbered(4).length, 0)
        verify(findChild(popup, "singleCard").visible)
        compare(findChild(popup, "readTime").time, "-")
        compare(findChild(popup, "deliveredTime").time, "-")
        // Another message replaces the content; leaving the conversation closes the panel.
        const older = ActionsDriver.addSentMessage(ann, "earlier", 1000)
        page.controller.actions.choose(older, 1)
        const shown = findChild(popup, "messageInfoText")
        tryVerify(() => shown.getText(0, shown.length) === "earlier")
        page.uid = bob
        tryCompare(popup, "visible", false)
    }

    // Opens the forward dialog on the newest message of a chat among `names` (all groups).
    function openForward(names) {
        let uid = ""
        for (const name of names)
            uid = TestDriver.addConversation(name, true, 1, 0)
        const page = openPage(uid)
        choose(page, 0, 4)
        const dialog = findChild(page, "forwardDialog")
        tryCompare(dialog, "opened", true)
        compare(dialog.width, 350)
        return page
    }

    function tick(page, name) {
        const list = findChild(page, "forwardList")
        for (let i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            list.forceLayout()
            const row = list.itemAtIndex(i)
            if (row !== null && row.name === name) {
                mouseClick(findChild(row, "tick_" + name))
                return
            }
        }
        fail("no row " + name)
    }

    function isTicked(page, name) {
        const list = findChild(page, "forwardList")
        for (let i = 0; i < list.count; ++i) {
            list.positionViewAtIndex(i, ListView.Contain)
            list.forceLayout()
            const row = list.itemAtIndex(i)
            if (row !== null && row.name === name)
                return row.ticked
        }
        return false
    }

    function test_limitBanner() {
        const names = []
        for (let i = 0; i < 12; ++i)
            names.push("Chat " + String.fromCharCode(65 + i))
        const page = openForward(names)
        const banner = findChild(page, "limitBanner")
        for (let i = 0; i < 10; ++i)
            tick(page, names[i])
        compare(banner.opacity, 0)
        tick(page, names[10]) // the eleventh
        verify(!isTicked(page, names[10]))
        tryCompare(banner, "opacity", 1)
        TestDriver.advanceSeconds(1)
        compare(banner.opacity, 1)
        TestDriver.advanceSeconds(1)
        tryCompare(banner, "opacity", 0)
        tick(page, names[11])
        tryCompare(banner, "opacity", 1)
        tick(page, names[0]) // unticking hides it at once
        tryCompare(banner, "opacity", 0)
        verify(banner.height > 0) // keeps its space
    }

    function test_searchKeepsTheChoiceAndForwardSendsInOrder() {
        const page = openForward(["Ann", "Bob", "Cy", "Joanna", "Dana"])
        const search = findChild(page, "forwardSearch")
        tryVerify(() => search.activeFocus)
        wait(0) // the composer's focus request of the action has been handled by now
        verify(search.activeFocus)
        compare(search.maximumLength, 50)
        const list = findChild(page, "forwardList")
        tick(page, "Ann")
        tick(page, "Bob"); tick(page, "Cy")
        compare(findChild(page, "selectedNames").text, "Ann, Bob, Cy")
        verify(search.activeFocus) // ticking leaves the keyboard in the search field
        keyClick("a"); keyClick("n"); keyClick("n")
        compare(search.text, "ann")
        tryCompare(list, "count", 2) // Ann and Joanna
        compare(findChild(page, "selectedNames").text, "Ann, Bob, Cy")
        verify(isTicked(page, "Ann"))
        search.text = "   "
        tryCompare(list, "count", 5)
        mouseClick(findChild(page, "forwardConfirm"))
        tryCompare(findChild(page, "forwardDialog"), "visible", false)
        TestDriver.advanceSeconds(4)
        compare(ActionsDriver.sentMessageTargets(), ["group-Ann", "group-Bob", "group-Cy"])
    }

    function test_cancelSendsNothing() {
        const page = openForward(["Ann", "Bob"])
        tick(page, "Ann")
        mouseClick(findChild(page, "forwardCancel"))
        tryCompare(findChild(page, "forwardDialog"), "visible", false)
        TestDriver.advanceSeconds(4)
        compare(ActionsDriver.sentMessageTargets(), [])
    }
}
