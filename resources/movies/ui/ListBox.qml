import QtQuick

// The one list of every page: a framed column of rows, the chosen one in the selection colour.
// A row is a text, or { name, details } shown on two lines when `twoLines` is set; `details`
// gives a text at the right end of each row. A click or Up and Down choose a row; a double click
// or Return sends `activated`. The page owns `current` and sets it on `chosen`. A list longer than
// the box shows a bar beside its rows. A row whose text is cut shows it whole in a tip while the
// pointer rests on it: two long names alike at first are told apart there.
Rectangle {
    id: box
    property var items: []
    property var details: []
    property int current: -1
    property bool twoLines: false
    // Every list says the same when it is empty.
    readonly property string emptyText: "The list is empty."
    property int elide: Text.ElideRight
    signal chosen(int index)
    signal activated(int index)

    color: Theme.card
    border.color: Theme.line
    radius: 3
    clip: true
    activeFocusOnTab: true

    function choose(index) {
        if (index < 0 || index >= items.length) return
        view.positionViewAtIndex(index, ListView.Contain)
        chosen(index)
    }
    onItemsChanged: tip.leave(null)
    onVisibleChanged: tip.leave(null)
    Keys.onUpPressed: choose(current < 0 ? 0 : current - 1)
    Keys.onDownPressed: choose(current + 1)
    Keys.onReturnPressed: if (current >= 0) activated(current)
    Keys.onEnterPressed: if (current >= 0) activated(current)

    Label {
        anchors.centerIn: parent; visible: box.items.length === 0
        text: box.emptyText; color: Theme.muted; font.pixelSize: Theme.body
    }
    ListView {
        id: view
        anchors.fill: parent; anchors.margins: 2
        anchors.rightMargin: bar.visible ? 10 : 2
        model: box.items
        // A row scrolled half out stays inside the frame.
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        delegate: Rectangle {
            readonly property bool isCurrent: index === box.current
            readonly property string name: box.twoLines ? (modelData.name !== "" ? modelData.name : "(default)") : modelData
            width: ListView.view.width; height: box.twoLines ? 38 : 24
            color: isCurrent ? Theme.selection : (index % 2 ? Theme.work : Theme.card)
            Rectangle { visible: parent.isCurrent; width: 3; height: parent.height; color: Theme.accent }
            Column {
                x: 10; anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 20 - (rightText.visible ? rightText.implicitWidth + 8 : 0)
                Label {
                    id: nameText
                    width: parent.width
                    text: parent.parent.name; elide: box.elide
                    color: Theme.text; font.pixelSize: Theme.body; font.bold: box.twoLines
                }
                Label {
                    width: parent.width; visible: box.twoLines
                    text: box.twoLines ? modelData.details : ""
                    color: Theme.muted; font.pixelSize: Theme.small
                    elide: Text.ElideMiddle
                }
            }
            Label {
                id: rightText
                anchors.right: parent.right; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: box.details[index] !== undefined ? box.details[index] : ""
                color: Theme.muted; font.pixelSize: Theme.small
            }
            MouseArea {
                id: rowArea
                anchors.fill: parent
                hoverEnabled: true
                onPressed: tip.leave(null)
                onClicked: { box.forceActiveFocus(); box.choose(index) }
                onDoubleClicked: box.activated(index)
                onContainsMouseChanged: {
                    if (containsMouse && nameText.truncated) tip.await(nameText.text, parent)
                    else tip.leave(parent)
                }
            }
        }
        onContentYChanged: tip.leave(null)
    }
    // The tip of a cut row: the frame's navy, as the results grid's, under the row (over it at the
    // list's foot), as wide as the text or the list and wrapped there.
    Rectangle {
        id: tip
        objectName: "listTip"
        property Item row: null
        property string pending: ""
        function await(text, item) {
            visible = false
            row = item
            pending = text
            rest.restart()
        }
        // `item` null: whatever row it was.
        function leave(item) {
            if (item !== null && item !== row) return
            rest.stop()
            visible = false
            row = null
        }
        Timer {
            id: rest
            interval: 600
            onTriggered: {
                if (tip.row === null) return
                // A long name breaks after a dot or a "\" where it can, not in the middle of a word.
                tipText.text = tip.pending.replace(/([.\\])/g, "$1\u200B")
                const below = tip.row.mapToItem(box, 0, tip.row.height).y + 2
                const above = tip.row.mapToItem(box, 0, 0).y - 2 - tip.height
                tip.y = below + tip.height <= box.height - 2 || above < 2 ? below : above
                tip.visible = true
            }
        }
        visible: false
        z: 10
        x: 6
        width: Math.min(tipText.implicitWidth, box.width - 12 - 10) + 10
        height: tipText.height + 6
        color: Theme.frame
        border.color: Theme.frameDark
        radius: 3
        Label {
            id: tipText
            x: 5; y: 3
            width: tip.width - 10
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            color: Theme.frameText; font.pixelSize: Theme.small
        }
    }
    ScrollMark {
        id: bar
        objectName: "listScrollBar"
        flickable: view
        x: box.width - width - 4; y: 4; height: box.height - 8
    }
    FocusRing { inset: 0; radius: 3 }
}
