import QtQuick
import "../ui"

// The scan page: a quick, deep or custom scan. The custom list is "memory, memory quick, -,
// registry, registry quick, -, files and folders", each "true" or "false".
Item {
    id: page
    property bool memory: true
    property bool memoryDeep: false
    property bool registry: true
    property bool registryDeep: false
    property bool files: false

    function customList() {
        return [memory, !memoryDeep, "", registry, !registryDeep, "", files].join(",")
    }

    Column {
        x: 28; y: 22; spacing: 14
        width: page.width - 56
        Text { textFormat: Text.PlainText; text: "Scan"; color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.title; font.bold: true }
        Rectangle { width: 48; height: 3; color: Theme.accent }

        Repeater {
            model: [
                ["Quick scan", "Running programs, the registry, cookies and the usual places of known threats.", "IDC_FS_ScanQuick"],
                ["Deep scan", "Everything the quick scan looks at, and every folder of the Windows drive.", "IDC_FS_ScanDeep"]
            ]
            delegate: Rectangle {
                width: parent.width; height: 62; radius: 6
                color: Theme.card; border.color: Theme.line
                Column {
                    x: 14; y: 10; spacing: 4
                    width: parent.width - 130
                    Text { textFormat: Text.PlainText; text: modelData[0]; color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.heading; font.bold: true }
                    Text { textFormat: Text.PlainText; width: parent.width; text: modelData[1]; wrapMode: Text.WordWrap; color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.small }
                }
                PushButton {
                    anchors.right: parent.right; anchors.rightMargin: 14; anchors.verticalCenter: parent.verticalCenter
                    label: "Start"; primary: index === 0
                    onClicked: movie.fscommand(modelData[2], "")
                }
            }
        }

        Rectangle {
            width: parent.width; height: 112; radius: 6
            color: Theme.card; border.color: Theme.line
            Column {
                x: 14; y: 10; spacing: 6
                Text { textFormat: Text.PlainText; text: "Custom scan"; color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.heading; font.bold: true }
                Repeater {
                    model: [["Running programs", "memory", "memoryDeep"], ["Registry", "registry", "registryDeep"], ["Files and folders", "files", ""]]
                    delegate: Row {
                        spacing: 10
                        Toggle { label: modelData[0]; on: page[modelData[1]]; onToggled: page[modelData[1]] = !page[modelData[1]] }
                        Toggle {
                            visible: modelData[2] !== ""
                            label: "thorough"
                            on: modelData[2] !== "" && page[modelData[2]]
                            onToggled: page[modelData[2]] = !page[modelData[2]]
                        }
                    }
                }
            }
            PushButton {
                anchors.right: parent.right; anchors.rightMargin: 14; anchors.bottom: parent.bottom; anchors.bottomMargin: 12
                label: "Start"
                onClicked: movie.fscommand("IDC_FS_CustomScan ", page.customList())
            }
        }
    }

    component Toggle: Row {
        property string label
        property bool on
        signal toggled()
        spacing: 6
        Rectangle {
            width: 14; height: 14; radius: 3
            color: on ? Theme.accent : Theme.card; border.color: on ? Theme.accentDark : Theme.line
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: on ? "\u2713" : ""; color: "white"; font.pixelSize: 10 }
            MouseArea { anchors.fill: parent; onClicked: toggled() }
        }
        Text { textFormat: Text.PlainText; text: label; width: 140; color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.small }
    }
}
