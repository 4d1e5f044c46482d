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

    Column {
        x: 20; y: 14; spacing: 6
        Text { textFormat: Text.PlainText; text: "Alerts"; color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.title; font.bold: true }
        Rectangle { width: 48; height: 3; color: Theme.accent }
    }

    TabStrip {
        id: tabRow
        x: 20; y: 54
        width: page.width - 40
        labels: ["Allowed changes  (" + (parseInt(movie.vars.NumberOfAllowedItems) || 0) + ")",
                 "Blocked changes  (" + (parseInt(movie.vars.NumberOfBlockedItems) || 0) + ")"]
        current: page.tab
        onPicked: function(index) { page.tab = index; list.current = -1 }
    }
    Rectangle {
        id: sheet
        x: 20; y: tabRow.y + tabRow.height + 6
        width: page.width - 40; height: page.height - y - 16
        color: Theme.card; border.color: Theme.line

        readonly property var items: page.tab === 0
            ? page.rows(movie.vars.NumberOfAllowedItems, "NamesOfAllowedItems", movie.vars.RefreshAlerts)
            : page.rows(movie.vars.NumberOfBlockedItems, "NamesOfBlockedItems", movie.vars.RefreshAlerts)
        readonly property string suffix: page.tab === 0 ? "Allowed" : "Blocked"

        Text {
            textFormat: Text.PlainText
            x: 14; y: 12; width: parent.width - 28
            text: page.tab === 0 ? "Changes you allowed stay as they are when a shield sees them again."
                                 : "Changes you blocked are undone at once when a shield sees them again."
            wrapMode: Text.WordWrap
            color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.small
        }
        Rectangle {
            x: 14; y: 40
            width: parent.width - 28; height: parent.height - y - 54
            color: Theme.card; border.color: Theme.line; radius: 3
            clip: true
            Text {
                textFormat: Text.PlainText
                anchors.centerIn: parent; visible: sheet.items.length === 0
                text: "The list is empty."; color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.body
            }
            ListView {
                id: list
                property int current: -1
                anchors.fill: parent; anchors.margins: 1
                model: sheet.items
                onModelChanged: current = -1
                delegate: Rectangle {
                    width: ListView.view.width; height: 24
                    color: index === list.current ? Qt.lighter(Theme.accent, 1.9) : (index % 2 ? Theme.work : Theme.card)
                    Text {
                        textFormat: Text.PlainText
                        x: 8; width: parent.width - 16; anchors.verticalCenter: parent.verticalCenter
                        text: modelData; elide: Text.ElideMiddle
                        color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.body
                    }
                    MouseArea {
                        anchors.fill: parent
                        onClicked: list.current = index
                        onDoubleClicked: movie.fscommand("IDC_FS_" + sheet.suffix + "ItemClick", String(index))
                    }
                }
            }
        }
        Row {
            x: 14; anchors.bottom: parent.bottom; anchors.bottomMargin: 14; spacing: 8
            PushButton {
                label: "Details"; primary: true
                enabled: list.current >= 0
                onClicked: if (list.current >= 0) movie.fscommand("IDC_FS_" + sheet.suffix + "ItemClick", String(list.current))
            }
            PushButton {
                label: "Remove"
                enabled: list.current >= 0
                onClicked: {
                    // The entry is given up as it goes: the next Remove waits for a new choice.
                    const index = list.current
                    list.current = -1
                    movie.fscommand("IDC_FS_Remove" + sheet.suffix, String(index))
                }
            }
        }
        PushButton {
            anchors.right: parent.right; anchors.rightMargin: 14; anchors.bottom: parent.bottom; anchors.bottomMargin: 14
            label: "Clear all"
            enabled: sheet.items.length > 0
            onClicked: movie.fscommand(page.tab === 0 ? "IDC_FS_ClearAll_Allow" : "IDC_FS_ClearAll_Blocked", "")
        }
    }
}
