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

    PageTitle { text: "Scan" }
    Column {
        x: Theme.margin; y: Theme.tabTop; spacing: 10
        width: page.width - 2 * Theme.margin

        Repeater {
            model: [
                ["Quick scan", "Running programs, the registry, cookies and the usual places of known threats.", contract.command.ScanQuick],
                ["Deep scan", "Everything the quick scan looks at, and every folder of the Windows drive.", contract.command.ScanDeep]
            ]
            delegate: Rectangle {
                width: parent.width; height: 68; radius: 6
                color: Theme.card; border.color: Theme.line
                Column {
                    x: 14; y: 10; spacing: 4
                    width: parent.width - 130
                    Label { text: modelData[0]; color: Theme.text; font.pixelSize: Theme.heading; font.bold: true }
                    Label { width: parent.width; text: modelData[1]; wrapMode: Text.WordWrap; color: Theme.muted; font.pixelSize: Theme.small }
                }
                PushButton {
                    anchors.right: parent.right; anchors.rightMargin: 14; anchors.verticalCenter: parent.verticalCenter
                    label: "Start"; primary: index === 0
                    onClicked: movie.fscommand(modelData[2], "")
                }
            }
        }

        Rectangle {
            width: parent.width; height: custom.height + 24; radius: 6
            color: Theme.card; border.color: Theme.line
            Column {
                id: custom
                x: 14; y: 12; spacing: 6
                Label { text: "Custom scan"; color: Theme.text; font.pixelSize: Theme.heading; font.bold: true }
                Repeater {
                    model: [["Running programs", "memory", "memoryDeep"], ["Registry", "registry", "registryDeep"], ["Files and folders", "files", ""]]
                    delegate: Row {
                        spacing: 10
                        CheckBox {
                            width: 150; autoToggle: false
                            label: modelData[0]; checked: page[modelData[1]]
                            onToggled: page[modelData[1]] = !page[modelData[1]]
                        }
                        CheckBox {
                            visible: modelData[2] !== ""; autoToggle: false
                            label: "thorough"
                            checked: modelData[2] !== "" && page[modelData[2]]
                            onToggled: page[modelData[2]] = !page[modelData[2]]
                        }
                    }
                }
            }
            PushButton {
                anchors.right: parent.right; anchors.rightMargin: 14; anchors.bottom: parent.bottom; anchors.bottomMargin: 12
                label: "Start"
                onClicked: movie.fscommand(contract.command.CustomScan, page.customList())
            }
        }
    }
}
