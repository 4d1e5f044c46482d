import QtQuick
import "../ui"

// The tools page: five managers, each listing its entries with their details; an entry can be
// removed, and each manager's entries backed up and restored. The program fills the list through
// "NumberOfToolItems", "NamesOfToolItemsN", "ToolItemsDetailsN" and raises "UpdateTollsList".
Item {
    id: page
    property int manager: 0
    property int selected: -1
    // The entry a removal was asked for: the choice is given up at once, and comes back only when
    // the user answers No ("selectMeTools").
    property int removing: -1
    property var items: []

    readonly property var managers: [
        ["Helper objects", contract.command.BhoManager, "Browser helper objects that Internet Explorer loads."],
        ["Start-up", contract.command.StartupManager, "Programs that start with Windows."],
        ["Toolbars", contract.command.IeToolBarsManager, "Toolbars registered with Internet Explorer."],
        ["Network", contract.command.LspManager, "Winsock providers on the way of every connection."],
        ["Hosts file", contract.command.HostsFileManager, "Addresses the hosts file gives to host names."]
    ]

    // The entries as the program last wrote them; the list is redrawn when they differ from it.
    function read() {
        var list = []
        var count = parseInt(movie.value("NumberOfToolItems"))
        for (var i = 0; i < (isNaN(count) ? 0 : count); ++i)
            list.push({ name: movie.value("NamesOfToolItems" + i), details: movie.value("ToolItemsDetails" + i) })
        return list
    }
    function reload() {
        var list = read()
        if (JSON.stringify(list) === JSON.stringify(items)) return
        items = list
        // Another list (or the same one after a removal): nothing is chosen until the user chooses.
        selected = -1
    }
    function show(index) {
        manager = index
        selected = -1
        movie.fscommand(managers[index][1], "")
    }

    // The program raises "UpdateTollsList" after each listing; the flag stays up, so the page also
    // looks at the entries a few times a second.
    readonly property string updateFlag: movie.vars.UpdateTollsList !== undefined ? movie.vars.UpdateTollsList : ""
    onUpdateFlagChanged: reload()
    Timer { interval: 200; repeat: true; running: true; onTriggered: page.reload() }
    // The program names the manager its list belongs to.
    readonly property string managerShown: movie.vars.ToolsManager !== undefined ? movie.vars.ToolsManager : ""
    onManagerShownChanged: if (managerShown !== "" && parseInt(managerShown) !== manager) { manager = parseInt(managerShown); selected = -1 }
    readonly property string selectMe: movie.vars.selectMeTools !== undefined ? movie.vars.selectMeTools : ""
    onSelectMeChanged: if (selectMe === "1") { selected = removing; movie.vars.selectMeTools = "0" }

    // The first manager is asked for once the program has made this page the active one.
    Timer { interval: 1; running: true; onTriggered: page.show(page.manager) }

    PageTitle { text: "System tools" }

    TabStrip {
        id: tabRow
        labels: page.managers.map(function(m) { return m[0] })
        current: page.manager
        onPicked: function(index) { page.show(index) }
    }
    Label {
        id: summary
        x: Theme.margin; y: tabRow.y + tabRow.height + 8
        width: page.width - 2 * Theme.margin
        text: page.managers[page.manager][2] + "  " + page.items.length + (page.items.length === 1 ? " entry." : " entries.")
        color: Theme.muted; font.pixelSize: Theme.small
        elide: Text.ElideRight
    }
    ListBox {
        id: list
        x: Theme.margin; y: summary.y + summary.height + 8
        width: page.width - 2 * Theme.margin; height: page.height - y - 16 - Theme.buttonHeight - 12
        items: page.items
        twoLines: true
        current: page.selected
        onChosen: function(index) { page.selected = index }
        onActivated: function(index) { movie.fscommand(contract.command.ShowToolTip, String(index)) }
    }

    ButtonRow {
        PushButton {
            label: "Remove"
            enabled: page.selected >= 0
            onClicked: {
                page.removing = page.selected
                page.selected = -1
                movie.fscommand(contract.command.RemoveToolItem, String(page.removing))
            }
        }
        PushButton { label: "Restore"; onClicked: movie.fscommand(contract.command.ToolsRestore, "") }
        PushButton { label: "Back up"; primary: true; onClicked: movie.fscommand(contract.command.ToolsBackUp, "") }
    }
}
