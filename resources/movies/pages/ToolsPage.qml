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
        ["Helper objects", "IDC_FS_BHOManager", "Browser helper objects that Internet Explorer loads."],
        ["Start-up", "IDC_FS_StartupManager", "Programs that start with Windows."],
        ["Toolbars", "IDC_FS_IEToolBarsManager", "Toolbars registered with Internet Explorer."],
        ["Network", "IDC_FS_LSPManager", "Winsock providers on the way of every connection."],
        ["Hosts file", "IDC_FS_HostsFileManager", "Addresses the hosts file gives to host names."]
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

    Column {
        x: 20; y: 16; spacing: 8
        width: page.width - 40
        Text { textFormat: Text.PlainText; text: "System tools"; color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.title; font.bold: true }
        Rectangle { width: 48; height: 3; color: Theme.accent }

        TabStrip {
            width: parent.width
            labels: page.managers.map(function(m) { return m[0] })
            current: page.manager
            onPicked: function(index) { page.show(index) }
        }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: page.managers[page.manager][2] + "  " + page.items.length + (page.items.length === 1 ? " entry." : " entries.")
            color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.small
            elide: Text.ElideRight
        }

        Rectangle {
            width: parent.width; height: page.height - 16 - 150
            color: Theme.card; border.color: Theme.line; radius: 3
            clip: true
            ListView {
                id: list
                anchors.fill: parent; anchors.margins: 1
                model: page.items
                boundsBehavior: Flickable.StopAtBounds
                delegate: Rectangle {
                    width: list.width; height: 38
                    color: page.selected === index ? Qt.lighter(Theme.accent, 1.9) : (index % 2 ? "#f8fafc" : Theme.card)
                    Rectangle { visible: page.selected === index; width: 3; height: parent.height; color: Theme.accent }
                    Column {
                        x: 10; anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 20
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: modelData.name !== "" ? modelData.name : "(default)"
                            color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.body; font.bold: true
                            elide: Text.ElideRight
                        }
                        Text {
                            textFormat: Text.PlainText
                            width: parent.width
                            text: modelData.details
                            color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.small
                            elide: Text.ElideMiddle
                        }
                    }
                    MouseArea {
                        anchors.fill: parent; hoverEnabled: true
                        onClicked: page.selected = index
                        onDoubleClicked: movie.fscommand("IDC_FS_ShowToolTip", String(index))
                    }
                }
            }
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent
                visible: page.items.length === 0
                text: "Nothing is listed here."
                color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.body
            }
        }
    }

    Row {
        x: 20; anchors.bottom: parent.bottom; anchors.bottomMargin: 16
        spacing: 8
        PushButton {
            label: "Remove"
            enabled: page.selected >= 0
            onClicked: {
                page.removing = page.selected
                page.selected = -1
                movie.fscommand("IDC_FS_RemoveToolItem", String(page.removing))
            }
        }
        PushButton { label: "Back up"; primary: true; onClicked: movie.fscommand("IDC_FS_ToolsBackUp", "") }
        PushButton { label: "Restore"; onClicked: movie.fscommand("IDC_FS_toolsRestore", "") }
    }
}
