import QtQuick
import QtTest
import Vexora.Ui
import VexoraTest

TestCase {
    id: test
    name: "MasterPage"
    when: windowShown
    visible: true
    width: 1000
    height: 700

    Component {
        id: shellComponent
        Shell {
            width: 1000
            height: 700
            router: Router {}
        }
    }

    function init() {
        TestDriver.reset()
        TestDriver.addConversation("Team", true, 1, 0)
        TestDriver.addConversation("Ann", false, 2, 3)
        TestDriver.addConversation("Bob", false, 3, 1)
        TestDriver.setContacts(["Ann", "Bob", "Joanna", "Zed"])
    }

    // A shell that has reached the home screen.
    function makeHome() {
        const shell = createTemporaryObject(shellComponent, test)
        verify(shell)
        TestDriver.lifecycle(2)
        TestDriver.lifecycle(4)
        tryCompare(findChild(shell, "homeLoader"), "active", true)
        tryVerify(() => findChild(shell, "conversationList") !== null)
        const view = list(shell)
        tryVerify(() => view.count === 0 || view.itemAtIndex(Math.min(view.count, 8) - 1) !== null)
        return shell
    }

    function list(shell) {
        return findChild(shell, "conversationList")
    }

    function rowNames(shell) {
        const view = list(shell)
        const names = []
        for (let i = 0; i < view.count; ++i) {
            view.positionViewAtIndex(i, ListView.Contain)
            view.forceLayout()
            names.push(view.itemAtIndex(i).name)
        }
        return names
    }

    function test_listAndEmptyPane() {
        const shell = makeHome()
        compare(rowNames(shell), ["Bob", "Ann", "Team"])
        tryCompare(findChild(shell, "initialPane"), "visible", true)
        const bob = list(shell).itemAtIndex(0)
        compare(bob.unreadVisible, true)
        compare(findChild(bob, "unreadBadge").visible, true)
    }

    // A screen reader meets the mute mark only on the rows that show it, and hears each row's
    // last message without a doubled full stop.
    function test_rowsAsAScreenReaderMeetsThem() {
        const dora = TestDriver.addConversation("Dora", false, 2, 3)
        TestDriver.setMuted(dora, true)
        TestDriver.receiveNewMessage(dora, "Thanks, done.")
        const shell = makeHome()
        tryVerify(() => TestDriver.accessibleNames(shell).some(n => n.indexOf(":Dora. Thanks, done. ") >= 0))
        const names = TestDriver.accessibleNames(shell)
        compare(names.filter(n => n.endsWith(":Muted")).length, 1)
        compare(names.filter(n => n.indexOf("..") >= 0).length, 0)
    }

    // A reader scrolled to the end stays there while rosters and messages arrive.
    function test_listKeepsItsPlaceThroughEvents() {
        let middle = ""
        for (let i = 0; i < 200; ++i) {
            const uid = TestDriver.addConversation("Chat " + i, false, 2, 0)
            if (i === 100)
                middle = uid
        }
        const shell = makeHome()
        const view = list(shell)
        tryCompare(view, "count", 203)
        view.positionViewAtEnd()
        tryVerify(() => view.atYEnd)
        verify(!view.atYBeginning)

        TestDriver.setContacts(["Ann", "Bob", "Joanna", "Zed", "Yul"])
        TestDriver.notifyList()
        wait(0)
        verify(view.atYEnd)

        TestDriver.receiveNewMessage(middle, "hello")
        tryVerify(() => view.itemAtIndex(0) === null || view.itemAtIndex(0).name === "Chat 100")
        wait(0)
        verify(view.atYEnd)
        compare(view.count, 203)
    }

    function test_keyboardFindsAndOpensConversations() {
        const shell = makeHome()
        const field = findChild(shell, "searchField")
        const view = list(shell)
        keySequence("Ctrl+K")
        tryCompare(field, "activeFocus", true)
        keyClick(Qt.Key_Down)
        tryCompare(view, "activeFocus", true)
        compare(view.currentIndex, 0)
        compare(findChild(view.itemAtIndex(0), "keyboardFrame").visible, true)
        keyClick(Qt.Key_Down)
        compare(view.currentIndex, 1)
        keyClick(Qt.Key_Return)
        compare(TestDriver.currentUid(), view.itemAtIndex(1).uid)
        keySequence("Alt+Down")
        compare(TestDriver.currentUid(), view.itemAtIndex(2).uid)
        keySequence("Alt+Up")
        compare(TestDriver.currentUid(), view.itemAtIndex(1).uid)
        view.currentIndex = 0
        view.forceActiveFocus()
        keyClick(Qt.Key_Up) // above the first row: back to the search
        tryCompare(field, "activeFocus", true)
        keyClick("t")
        keyClick("e")
        compare(view.count, 1)
        keyClick(Qt.Key_Escape)
        compare(field.text, "")
        compare(view.count, 3)
        keyClick("t")
        keyClick(Qt.Key_Return) // the first result
        compare(TestDriver.currentUid(), view.itemAtIndex(0).uid)
    }

    function test_search_data() {
        return [
            { tag: "name", text: "ann", expected: ["Ann"] },
            { tag: "leading space", text: " ann", expected: [] },
            { tag: "spaces only", text: "   ", expected: ["Bob", "Ann", "Team"] },
        ]
    }
    function test_search(data) {
        const shell = makeHome()
        const field = findChild(shell, "searchField")
        field.forceActiveFocus()
        for (const ch of data.text)
            keyClick(ch)
        compare(field.text, data.text)
        compare(rowNames(shell), data.expected)
    }

    function test_nextListEventShowsTheFullList() {
        const shell = makeHome()
        findChild(shell, "searchField").text = "team"
        compare(list(shell).count, 1)
        TestDriver.notifyList()
        tryCompare(list(shell), "count", 3)
        compare(findChild(shell, "searchField").text, "team")
    }

    function test_updateBanner() {
        const shell = createTemporaryObject(shellComponent, test)
        TestDriver.deliverCode("code", true)
        TestDriver.lifecycle(2)
        TestDriver.lifecycle(4)
        tryVerify(() => findChild(shell, "updateBanner") !== null)
        const banner = findChild(shell, "updateBanner")
        tryCompare(banner, "visible", true)
        mouseClick(banner)
        compare(TestDriver.openedUrls.length, 1)
    }

    function test_noUpdateBannerWithoutAnUpdate() {
        const shell = makeHome()
        verify(!findChild(shell, "updateBanner").visible)
    }

    function test_peerLight() {
        const shell = makeHome()
        const light = findChild(shell, "peerLight")
        compare(light.online, true)
        compare(light.width, 24)
        mouseClick(light)
        tryCompare(light, "online", false)
        tryCompare(light, "width", 28)
    }

    function test_selectionOpensTheConversation() {
        const shell = makeHome()
        const view = list(shell)
        mouseClick(view.itemAtIndex(1))
        compare(TestDriver.currentUid(), view.itemAtIndex(1).uid)
        tryCompare(view.itemAtIndex(1), "isSelected", true)
        compare(view.itemAtIndex(1).unreadVisible, false)
        compare(view.itemAtIndex(0).isSelected, false)
        compare(String(view.itemAtIndex(1).color), "#e0e0e0")
        tryVerify(() => findChild(shell, "conversationTitle") !== null)
        compare(findChild(shell, "conversationTitle").text, "Ann")
        verify(!findChild(shell, "initialPane").visible)

        // The selection redraws the rows; wait for the first one to be back.
        tryVerify(() => view.itemAtIndex(0) !== null)
        mouseClick(view.itemAtIndex(0))
        tryCompare(findChild(shell, "conversationTitle"), "text", "Bob")
    }

    function test_logoutEmptiesTheListAndShowsANewCode() {
        const shell = makeHome()
        const requestsBefore = TestDriver.qrRequests
        mouseClick(findChild(shell, "menuButton"))
        const menu = findChild(shell, "masterPage").menu
        tryCompare(menu, "opened", true)
        const logout = findChild(menu.contentItem, "menuItem_Logout")
        verify(logout)
        compare(findChild(menu.contentItem, "menuItem_v1.0.0").text, "v1.0.0")
        mouseClick(logout)
        compare(TestDriver.registrySize(), 0)
        compare(TestDriver.qrRequests, requestsBefore + 1)
        TestDriver.deliverCode("fresh")
        tryVerify(() => findChild(shell, "qrView") !== null && findChild(shell, "qrView").visible)
        compare(findChild(shell, "homeLoader").active, false)
        compare(shell.router.depth, 0)
    }

    function test_settingsPageAppliesEachSwitchAtOnce() {
        const shell = makeHome()
        mouseClick(findChild(shell, "menuButton"))
        const menu = findChild(shell, "masterPage").menu
        tryCompare(menu, "opened", true)
        mouseClick(findChild(menu.contentItem, "menuItem_Settings"))
        tryCompare(findChild(shell, "settingsPageLoader"), "status", Loader.Ready)
        // The page opens on the appearance chosen; Tab walks the choices to the switches.
        tryCompare(findChild(shell, "appearanceSystem"), "activeFocus", true)
        compare(findChild(shell, "appearanceSystem").Accessible.name, "Appearance: System")
        keyClick(Qt.Key_Tab)
        keyClick(Qt.Key_Tab)
        compare(findChild(shell, "appearanceDark").activeFocus, true)
        keyClick(Qt.Key_Tab)
        const notifications = findChild(shell, "notificationsSwitch")
        compare(notifications.activeFocus, true)
        compare(notifications.checked, true)

        keyClick(Qt.Key_Space)
        compare(notifications.checked, false)
        verify(TestDriver.settingsFileText().includes("notifications=false"))

        // No tray in this test's world: the switch says why it cannot be turned on, and Tab passes it.
        compare(findChild(shell, "closeToTraySwitch").enabled, false)
        verify(findChild(shell, "noTrayNote").visible)
        keyClick(Qt.Key_Tab)
        const startAtLogin = findChild(shell, "startAtLoginSwitch")
        compare(startAtLogin.activeFocus, true)
        compare(startAtLogin.Accessible.name, "Start at login")
        mouseClick(startAtLogin)
        verify(TestDriver.autostartEntryExists())
        mouseClick(startAtLogin)
        verify(!TestDriver.autostartEntryExists())

        // New Chat takes the settings page's place; Esc on the settings page goes back.
        mouseClick(findChild(shell, "menuButton"))
        mouseClick(findChild(menu.contentItem, "menuItem_Settings"))
        tryCompare(shell.router, "settingsPageOpen", true)
        shell.router.pushNamed("/ContactPage")
        compare(shell.router.settingsPageOpen, false)
        compare(shell.router.contactPageOpen, true)
        shell.router.pushNamed("/SettingsPage")
        compare(shell.router.contactPageOpen, false)
        tryCompare(findChild(shell, "appearanceSystem"), "activeFocus", true)
        compare(findChild(shell, "notificationsSwitch").checked, false) // as stored
        keyClick(Qt.Key_Escape)
        compare(shell.router.settingsPageOpen, false)
        compare(shell.router.contactPageOpen, false)
    }

    // A group chat open with names, a quote, a link, ticks and the unread divider; the settings
    // page beside it. Switching the scheme leaves no colour of the old set on any shown item.
    function test_aSchemeSwitchLeavesNoColourOfTheOldSet() {
        const uid = TestDriver.addConversation("Crew", true, 0, 0)
        TestDriver.addGroupMessage(uid, "Ann", "see https://example.org", false)
        TestDriver.addGroupMessage(uid, "Bob", "quoting you", true)
        TestDriver.addSentMessage(uid, "mine", 3)
        TestDriver.placeUnreadMarker(uid)
        TestDriver.addReceivedMessage(uid, "new")
        const shell = makeHome()
        TestDriver.openConversation(shell.router, "Crew")
        tryVerify(() => findChild(shell, "messageList") !== null && findChild(shell, "messageList").count > 3)
        mouseClick(findChild(shell, "menuButton"))
        mouseClick(findChild(findChild(shell, "masterPage").menu.contentItem, "menuItem_Settings"))
        tryCompare(findChild(shell, "appearanceSystem"), "activeFocus", true)
        compare(Theme.dark, false)

        mouseClick(findChild(shell, "appearanceDark"))
        compare(Theme.dark, true)
        compare(findChild(shell, "appearanceDark").checked, true)
        verify(TestDriver.settingsFileText().includes("appearance=dark"))
        waitForRendering(shell)
        compare(TestDriver.colorsLeftFrom(shell, 0), [])
        // Pop-ups made before the switch open in the new colours too.
        mouseClick(findChild(shell, "menuButton"))
        tryCompare(findChild(shell, "masterPage").menu, "opened", true)
        compare(TestDriver.colorsLeftFrom(shell, 0), [])
        findChild(shell, "masterPage").menu.close()

        // By keyboard this time: a second click this soon would be a double click.
        findChild(shell, "appearanceSystem").forceActiveFocus()
        keyClick(Qt.Key_Space) // this world's desktop is light
        compare(Theme.dark, false)
        waitForRendering(shell)
        compare(TestDriver.colorsLeftFrom(shell, 1), [])
    }

    function test_contactPageSearchAndOpen() {
        const shell = makeHome()
        mouseClick(findChild(shell, "newChatButton"))
        tryCompare(findChild(shell, "contactPageLoader"), "status", Loader.Ready)
        const field = findChild(shell, "contactSearchField")
        tryCompare(field, "activeFocus", true)
        const contacts = findChild(shell, "contactList")
        compare(contacts.count, 4)
        for (const ch of "ANN")
            keyClick(ch)
        compare(contacts.count, 2)
        field.text = "  "
        compare(contacts.count, 4)
        field.text = "zed"
        compare(contacts.count, 1)
        contacts.forceLayout()
        mouseClick(contacts.itemAtIndex(0))
        compare(shell.router.contactPageOpen, false)
        tryCompare(findChild(shell, "conversationTitle"), "text", "Zed")
        // Open, but not listed: it holds no messages.
        compare(list(shell).count, 3)
    }

    function test_openingFromTheListClosesTheContactPage() {
        const shell = makeHome()
        mouseClick(findChild(shell, "newChatButton"))
        compare(shell.router.contactPageOpen, true)
        // The contacts page covers the master column; the list is reached through its model.
        findChild(shell, "conversationList").model.openConversation(2)
        compare(shell.router.contactPageOpen, false)
        tryCompare(findChild(shell, "conversationTitle"), "text", "Team")
    }

    function test_backClosesTheContactPage() {
        const shell = makeHome()
        mouseClick(findChild(shell, "newChatButton"))
        tryCompare(findChild(shell, "contactPageLoader"), "status", Loader.Ready)
        mouseClick(findChild(shell, "backButton"))
        compare(shell.router.contactPageOpen, false)
        tryCompare(findChild(shell, "initialPane"), "visible", true)
    }
}
