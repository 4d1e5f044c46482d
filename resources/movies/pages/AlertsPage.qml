import QtQuick
import "../ui"

// The alerts page: the shield changes the user allowed or blocked. A change on either list is
// decided the same way again without asking; removing it lets the shield ask once more.
Item {
    id: page
    objectName: "alertsPage"
    property int tab: 0

    function rows(count, base, refresh) {
        var n = parseInt(count)
        var out = []
        for (var i = 0; i < (isNaN(n) ? 0 : n); ++i) out.push(movie.value(base + i))
        return out
    }

    PageTitle { text: "Alerts" }

    TabStrip {
        id: tabRow
        labels: ["Allowed changes  (" + (parseInt(movie.vars.NumberOfAllowedItems) || 0) + ")",
                 "Blocked changes  (" + (parseInt(movie.vars.NumberOfBlockedItems) || 0) + ")"]
        current: page.tab
        onPicked: function(index) { page.tab = index; list.current = -1 }
    }
    Rectangle {
        id: sheet
        x: Theme.margin; y: tabRow.y + tabRow.height + 6
        width: page.width - 2 * Theme.margin; height: page.height - y - 16 - Theme.buttonHeight - 12
        color: Theme.card; border.color: Theme.line

        readonly property var items: page.tab === 0
            ? page.rows(movie.vars.NumberOfAllowedItems, contract.variable.NamesOfAllowedItems, movie.vars.RefreshAlerts)
            : page.rows(movie.vars.NumberOfBlockedItems, contract.variable.NamesOfBlockedItems, movie.vars.RefreshAlerts)
        readonly property string details: page.tab === 0 ? contract.command.AllowedItemClick
                                                         : contract.command.BlockedItemClick
        readonly property string remove: page.tab === 0 ? contract.command.RemoveAllowed
                                                        : contract.command.RemoveBlocked

        Label {
            x: 14; y: 12; width: parent.width - 28
            text: page.tab === 0 ? "Changes you allowed stay as they are when a shield sees them again."
                                 : "Changes you blocked are undone at once when a shield sees them again."
            wrapMode: Text.WordWrap
            color: Theme.muted; font.pixelSize: Theme.small
        }
        ListBox {
            id: list
            x: 14; y: 40
            width: parent.width - 28; height: parent.height - y - 14
            items: sheet.items
            elide: Text.ElideMiddle
            onItemsChanged: current = -1
            onChosen: function(index) { current = index }
            onActivated: function(index) { movie.fscommand(sheet.details, String(index)) }
        }
    }
    ButtonRow {
        PushButton {
            label: "Clear all"
            enabled: sheet.items.length > 0
            onClicked: movie.fscommand(page.tab === 0 ? contract.command.ClearAllAllow : contract.command.ClearAllBlocked, "")
        }
        PushButton {
            label: "Remove"
            enabled: list.current >= 0
            onClicked: {
                // The entry is given up as it goes: the next Remove waits for a new choice.
                const index = list.current
                list.current = -1
                movie.fscommand(sheet.remove, String(index))
            }
        }
        PushButton {
            label: "Details"; primary: true
            enabled: list.current >= 0
            onClicked: if (list.current >= 0) movie.fscommand(sheet.details, String(list.current))
        }
    }
}
