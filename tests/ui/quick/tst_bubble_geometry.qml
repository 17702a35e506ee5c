import QtQuick
import QtTest
import Vexora.Ui
import VexoraTest

// The time row (time, clock or error sign, ticks) stands on the last line of the text, in the
// room the text keeps for it, and never covers a character of the text.
TestCase {
    id: test
    name: "BubbleGeometry"
    when: windowShown
    visible: true
    width: 650
    height: 700

    Component {
        id: pageComponent
        DetailPage {
            width: 650
            height: 700
        }
    }

    function init() {
        TestDriver.reset()
    }

    function newestBubble(text, sent, status, pending) {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        if (sent)
            TestDriver.addSentMessage(uid, text, status, pending)
        else
            TestDriver.addReceivedMessage(uid, text)
        TestDriver.openConversation(uid)
        const page = createTemporaryObject(pageComponent, test, { uid: uid })
        const list = findChild(page, "messageList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        return list.itemAtIndex(0)
    }

    // The box of every character of the text (the trailer after it excluded), in the text's
    // coordinates, from the caret positions on either side of it.
    function characterBoxes(textItem, length) {
        const boxes = []
        for (let i = 0; i < length; ++i) {
            const before = textItem.positionToRectangle(i)
            const after = textItem.positionToRectangle(i + 1)
            if (before.y !== after.y)
                continue // the last character of a wrapped line, never on the time's line
            boxes.push(Qt.rect(Math.min(before.x, after.x), before.y, Math.abs(after.x - before.x), before.height))
        }
        return boxes
    }

    function overlaps(a, b) {
        const slack = 0.5
        return a.x + slack < b.x + b.width && b.x + slack < a.x + a.width
            && a.y + slack < b.y + b.height && b.y + slack < a.y + a.height
    }

    // How many caret positions the text takes before its trailer: an emoji, drawn as an image,
    // takes one.
    function textPositions(textItem) {
        return textItem.getText(0, textItem.length).replace(/[ \u202F]+$/, "").length
    }

    function test_timeRowStaysOffTheText_data() {
        const rows = [
            { tag: "short, sent and read", text: "ok", sent: true, status: 9 },
            { tag: "short, sending", text: "ok", sent: true, status: 0, pending: true },
            { tag: "short, received", text: "ok", sent: false },
            { tag: "line break", text: "first\nsecond", sent: true, status: 8 },
            { tag: "emoji", text: "party \u{1F389}\u{1F389}\u{1F389} \u{1F44D}\u{1F3FD}", sent: true, status: 9 },
            { tag: "emoji wrapping", text: "\u{1F600}".repeat(60), sent: true, status: 9 },
            { tag: "right to left", text: "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD", sent: true, status: 9 },
            { tag: "right to left, wrapping",
              text: "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ".repeat(12), sent: true, status: 9 },
            { tag: "right to left, received", text: "\u0645\u0631\u062D\u0628\u0627 \u0628\u0643", sent: false },
            { tag: "link", text: "see https://vexora.example/a/b", sent: true, status: 9 },
        ]
        // Prefixes of a sentence from one word to several lines: among them last lines that end
        // short of the edge, reach it, or spill a word over it.
        const sentence = "the quick brown fox jumps over the lazy dog while wrapping words ".repeat(3)
        for (let length = 2; length <= sentence.length; length += 6) {
            for (const sent of [true, false]) {
                rows.push({ tag: (sent ? "sent, " : "received, ") + length + " characters",
                            text: sentence.slice(0, length).trim(), sent: sent, status: 10 })
            }
        }
        return rows
    }

    function test_timeRowStaysOffTheText(data) {
        const item = newestBubble(data.text, data.sent, data.status || 0, data.pending || false)
        const textItem = findChild(item, "messageText")
        const info = findChild(item, "messageInfo")
        verify(textItem.visible && info.visible)
        waitForRendering(item)

        const corner = info.mapToItem(textItem, 0, 0)
        const infoBox = Qt.rect(corner.x, corner.y, info.width, info.height)
        for (const box of characterBoxes(textItem, textPositions(textItem)))
            verify(!overlaps(box, infoBox), "the time row covers text at " + JSON.stringify(box)
                   + ", time row " + JSON.stringify(infoBox))

        // On the last line, inside the bubble.
        const lastLine = textItem.positionToRectangle(textItem.length)
        const middle = infoBox.y + infoBox.height / 2
        verify(middle >= lastLine.y && middle <= lastLine.y + lastLine.height,
               "time row at " + JSON.stringify(infoBox) + ", last line " + JSON.stringify(lastLine))
        const bubble = info.parent
        verify(info.x >= 0 && info.x + info.width <= bubble.width)
        verify(info.y + info.height <= bubble.height)
    }

    // A row built again for another message (the list reuses rows while scrolling) takes the room
    // of its own parts only: a text row that showed a tile or a quote before keeps no gap for it.
    function test_reusedRowsTakeOnlyTheirOwnRoom() {
        const uid = TestDriver.addConversation("Ann", false, 0, 0)
        for (let i = 0; i < 60; ++i) {
            TestDriver.advanceSeconds(1)
            if (i % 4 === 0)
                TestDriver.addFileMessage(uid, 0, "photo-" + i + ".jpg", 1024, "")
            else if (i % 4 === 1)
                TestDriver.addQuotingMessage(uid, "answer " + i, 0)
            else
                TestDriver.addReceivedMessage(uid, "text " + i)
        }
        TestDriver.openConversation(uid)
        const page = createTemporaryObject(pageComponent, test, { uid: uid })
        const list = findChild(page, "messageList")
        tryVerify(() => list.itemAtIndex(0) !== null)
        for (const index of [list.count - 1, 0]) {
            list.positionViewAtIndex(index, ListView.Contain)
            waitForRendering(list)
        }
        let checked = 0
        for (let i = 0; i < list.count; ++i) {
            const row = list.itemAtIndex(i)
            if (row === null || row.showsTile || row.hasQuote)
                continue
            const textItem = findChild(row, "messageText")
            const bubble = textItem.parent.parent
            compare(bubble.height, textItem.height + 12, "row " + i + " keeps room it does not use")
            verify(bubble.width <= textItem.width + 16 + 0.5, "row " + i + " is wider than its text")
            ++checked
        }
        verify(checked > 3)
    }
}
