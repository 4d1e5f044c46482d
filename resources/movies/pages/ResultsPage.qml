import QtQuick
import "../ui"

// The results page. The program lays its results grid over the framed area in the middle, the
// page's `gridSlot`; around it: every action at once, the chosen threat's description, and the
// page's commands.
Item {
    id: page
    // Inside the slot's frame, in the page's coordinates.
    readonly property rect gridSlot: Qt.rect(slot.x + 1, slot.y + 1, slot.width - 2, slot.height - 2)

    PageTitle { text: "Scan results" }

    // SelectAll: 0 the recommended actions, else the action's number.
    Row {
        x: Theme.margin; y: Theme.tabTop + 4; spacing: 5
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "All:"; color: Theme.muted; font.pixelSize: Theme.small
        }
        Repeater {
            model: [["Recommended", "0"], ["Remove", "1"], ["Quarantine", "2"], ["Ignore once", "3"], ["Always ignore", "4"]]
            delegate: Rectangle {
                width: label.implicitWidth + 12; height: 24; radius: 12
                activeFocusOnTab: true
                Keys.onReturnPressed: movie.fscommand(contract.command.SelectAll, modelData[1])
                Keys.onSpacePressed: movie.fscommand(contract.command.SelectAll, modelData[1])
                color: area.pressed ? Theme.line : Theme.card
                border.color: Theme.line
                Label {
                    id: label
                    anchors.centerIn: parent
                    text: modelData[0]; color: Theme.text; font.pixelSize: Theme.small
                }
                FocusRing { inset: -2; radius: 13 }
                MouseArea {
                    id: area; anchors.fill: parent
                    onPressed: parent.forceActiveFocus()
                    onClicked: movie.fscommand(contract.command.SelectAll, modelData[1])
                }
            }
        }
    }

    // The grid's place, and its place in the keyboard's order: between every action at once and
    // the page's commands. Reached by Tab, it has the keyboard until the program hands it to the
    // grid; Tab and Shift+Tab in the grid go on from here.
    readonly property bool gridFocus: gridStop.activeFocus
    function gridTaken() { gridStop.focus = false }
    function leaveGrid(next) {
        const item = gridStop.nextItemInFocusChain(next)
        if (item) item.forceActiveFocus(next ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    Rectangle {
        id: slot
        x: 73; y: 98; width: 368; height: 165
        color: Theme.card; border.color: Theme.line
        Label {
            anchors.centerIn: parent
            text: "No results to show"
            color: Theme.muted; font.pixelSize: Theme.small
        }
        Item {
            id: gridStop; anchors.fill: parent; activeFocusOnTab: true
            FocusRing { inset: -2; radius: 3 }
        }
    }

    // The description of the threat chosen in the grid.
    Column {
        x: 74; y: 270; width: 366; spacing: 3
        Label {
            text: movie.vars.ThreatName
            width: parent.width; elide: Text.ElideRight
            color: Theme.text; font.pixelSize: Theme.body; font.bold: true
        }
        Row {
            spacing: 12
            Repeater {
                model: [["Level", "ThreatLevel"], ["Type", "ThreatType"], ["Advice", "ThreatRecommendedAction"]]
                delegate: Label {
                    visible: movie.vars[modelData[1]] !== ""
                    text: modelData[0] + ": " + movie.vars[modelData[1]]
                    color: modelData[1] === "ThreatLevel" && (movie.vars.ThreatLevel === "Severe" || movie.vars.ThreatLevel === "High")
                           ? Theme.danger : Theme.muted
                    font.pixelSize: Theme.small
                }
            }
        }
        Label {
            width: parent.width
            text: movie.vars.ThreatDescription
            wrapMode: Text.WordWrap; maximumLineCount: 2; elide: Text.ElideRight
            color: Theme.muted; font.pixelSize: Theme.small
        }
    }

    ButtonRow {
        PushButton { label: "Clear all"; onClicked: movie.fscommand(contract.command.ClearAllThreats, "") }
        PushButton { label: "Close"; onClicked: movie.fscommand(contract.command.CloseResults, "") }
        // Nothing to apply once the results are cleared (the description panel is empty then).
        PushButton {
            label: "Apply actions"; primary: true
            enabled: movie.vars.ThreatName !== undefined && movie.vars.ThreatName !== ""
            onClicked: movie.fscommand(contract.command.Action, "")
        }
    }
}
