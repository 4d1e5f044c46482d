import QtQuick
import "../ui"

// The about page: what the program knows of itself, the definitions it scans with and the Windows
// it runs on.
Item {
    id: page
    function shown(name, missing) {
        var v = movie.vars[name]
        return v !== undefined && v !== "" ? v : missing
    }

    PageTitle { text: "About Vantrell" }

    Rectangle {
        x: Theme.margin; y: Theme.tabTop + 8
        width: page.width - 2 * Theme.margin; height: facts.implicitHeight + 28
        color: Theme.card; border.color: Theme.line; radius: 3
        Column {
            id: facts
            x: 14; y: 14; spacing: 10
            width: parent.width - 28
            Repeater {
                model: [
                    ["Program", "Vantrell " + page.shown(contract.variable.Version, "")],
                    ["Definitions version", page.shown(contract.variable.DefVersion_N, "unknown")],
                    ["Definitions date", page.shown(contract.variable.DefFile_N, "unknown")],
                    ["Windows", page.shown(contract.variable.WindowsVersion, "unknown")]
                ]
                delegate: Row {
                    spacing: 8
                    Label {
                        width: 130; text: modelData[0]
                        color: Theme.muted; font.pixelSize: Theme.body
                    }
                    Label {
                        width: facts.width - 138; text: modelData[1]
                        wrapMode: Text.WordWrap
                        color: Theme.text; font.pixelSize: Theme.body; font.bold: true
                    }
                }
            }
        }
    }
    Label {
        x: Theme.margin; y: Theme.tabTop + 8 + facts.implicitHeight + 28 + 14
        width: page.width - 2 * Theme.margin
        text: "Vantrell finds and removes spyware, and its shields watch the places where spyware settles in."
        wrapMode: Text.WordWrap
        color: Theme.muted; font.pixelSize: Theme.small
    }
}
