import QtQuick
import "../ui"

// The home page: protection status and the figures the program keeps.
Item {
    id: page
    Column {
        x: 28; y: 22; spacing: 14
        width: page.width - 56
        Text { textFormat: Text.PlainText; text: "Protection status"; color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.title; font.bold: true }
        Rectangle { width: 48; height: 3; color: Theme.accent }
        Column {
            spacing: 8
            Repeater {
                model: [
                    ["Definitions", "DefFile_N"], ["Scans run", "NumOfScans_N"], ["Last scan", "LastScan_D"],
                    ["Threats detected", "NumOfInfItems_N"], ["Threats ignored", "NumOfIgnItems_N"],
                    ["Threats quarantined", "NumOfQuarItems_N"], ["Threats removed", "NumOfRemItems_N"]
                ]
                delegate: Row {
                    spacing: 8
                    Text { textFormat: Text.PlainText; width: 160; text: modelData[0]; color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.body }
                    Text {
                        textFormat: Text.PlainText
                        width: 240
                        text: movie.vars[modelData[1]] !== undefined && movie.vars[modelData[1]] !== "" ? movie.vars[modelData[1]] : "\u2014"
                        color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.body; font.bold: true
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
    PushButton {
        x: 28; anchors.bottom: parent.bottom; anchors.bottomMargin: 24
        label: "Scan now"; primary: true
        onClicked: movie.fscommand("IDC_FS_Scan")
    }
}
