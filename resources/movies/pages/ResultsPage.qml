import QtQuick
import "../ui"

// The results page. The program lays its results grid over the framed area in the middle, the
// page's `gridSlot`; around it: every action at once, the chosen threat's description, and the
// page's commands.
Item {
    id: page
    // Inside the slot's frame, in the page's coordinates.
    readonly property rect gridSlot: Qt.rect(slot.x + 1, slot.y + 1, slot.width - 2, slot.height - 2)
    // Cleared, the page has nothing to act on (the description panel is empty then).
    readonly property bool hasResults: movie.vars.ThreatName !== undefined && movie.vars.ThreatName !== ""

    PageTitle { text: "Scan results" }

    // SelectAll: 0 the recommended actions, else the action's number.
    Row {
        x: Theme.margin; y: Theme.tabTop + 4; spacing: 5
        enabled: page.hasResults
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: "All:"; color: Theme.muted; font.pixelSize: Theme.small
        }
        Repeater {
            model: [["Recommended", "0"], ["Remove", "1"], ["Quarantine", "2"], ["Ignore once", "3"], ["Always ignore", "4"]]
            delegate: Rectangle {
                width: label.implicitWidth + 12; height: 24; radius: 12
                activeFocusOnTab: enabled
                opacity: enabled ? 1 : 0.45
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
        x: Theme.margin; y: 98; width: page.width - 2 * Theme.margin; height: 160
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
        x: Theme.margin; y: 264; width: page.width - 2 * Theme.margin; spacing: 2
        // The whole name, on a second line when it is long.
        Label {
            text: movie.vars.ThreatName
            width: parent.width; wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            maximumLineCount: 2; elide: Text.ElideRight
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
        // A found item chosen in the grid: its location, whole; else the threat's description.
        Label {
            width: parent.width
            readonly property bool location: movie.vars.ThreatLocation !== undefined && movie.vars.ThreatLocation !== ""
            text: location ? movie.vars.ThreatLocation : movie.vars.ThreatDescription
            wrapMode: location ? Text.WrapAnywhere : Text.WordWrap
            maximumLineCount: location ? 3 : 2; elide: Text.ElideRight
            color: location ? Theme.text : Theme.muted; font.pixelSize: Theme.small
        }
    }

    ButtonRow {
        PushButton { label: "Clear all"; enabled: page.hasResults; onClicked: movie.fscommand(contract.command.ClearAllThreats, "") }
        PushButton { label: "Close"; onClicked: movie.fscommand(contract.command.CloseResults, "") }
        PushButton {
            label: "Apply actions"; primary: true
            enabled: page.hasResults
            onClicked: movie.fscommand(contract.command.Action, "")
        }
    }
}
