import QtQuick
import "../ui"

// The home page: protection status and the figures the program keeps.
Item {
    id: page
    PageTitle { text: "Protection status" }
    Column {
        x: Theme.margin; y: Theme.tabTop + 8
        width: page.width - 2 * Theme.margin
        Column {
            spacing: 8
            Repeater {
                model: [
                    ["Definitions", contract.variable.DefFile_N],
                    ["Scans run", contract.variable.NumOfScans_N],
                    ["Last scan", contract.variable.LastScan_D],
                    ["Threats detected", contract.variable.NumOfInfItems_N],
                    ["Threats ignored", contract.variable.NumOfIgnItems_N],
                    ["Threats quarantined", contract.variable.NumOfQuarItems_N],
                    ["Threats removed", contract.variable.NumOfRemItems_N]
                ]
                delegate: Row {
                    spacing: 8
                    Label { width: 160; text: modelData[0]; color: Theme.muted; font.pixelSize: Theme.body }
                    Label {
                        width: 240
                        text: movie.vars[modelData[1]] !== undefined && movie.vars[modelData[1]] !== "" ? movie.vars[modelData[1]] : "\u2014"
                        color: Theme.text; font.pixelSize: Theme.body; font.bold: true
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
    ButtonRow {
        PushButton {
            label: "Scan now"; primary: true
            onClicked: movie.fscommand(contract.command.Scan)
        }
    }
}
