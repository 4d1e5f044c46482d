import QtQuick
import Vantrell.Movie
import "ui"

// The scan movie, shown over the main window's work area while a scan runs. Its only command is
// `contract.command.Abort` (the Abort / Proceed button).
Movie {
    id: root
    width: 490; height: 384
    variables: ({
        "SFF": "0", "SRI": "0", "SMP": "0", "IFF": "0", "IRI": "0", "IMP": "0",
        "filesPath": "", "AbortScan": "Abort", "ScanNowTitle": "", "DisableAbort": "1"
    })

    Rectangle { anchors.fill: parent; color: Theme.work }

    Clip {
        name: "contents_mc"
        anchors.fill: parent
        Clip {
            name: "start_form_mc"
            anchors.fill: parent
            Clip {
                id: scanNow
                name: "scan_now_mc"
                anchors.fill: parent

                // Frame 4 initialising, 1 memory, 2 registry, 3 files and folders, 0 finished.
                Clip { id: phase; name: "ScanningMovie"; frames: 5 }
                Clip { id: iconMemory; name: "spyIconMemory"; frames: 2 }
                Clip { id: iconRegistry; name: "spyIconRegistry"; frames: 2 }
                Clip { id: iconFiles; name: "spyIconFilesFolders"; frames: 2 }

                // The program titles every end of a scan: no title yet and no phase is a scan
                // starting, before the engine's first word.
                readonly property bool starting: phase.frame === 0 && movie.vars.ScanNowTitle === ""
                PageTitle {
                    text: movie.vars.ScanNowTitle !== "" ? movie.vars.ScanNowTitle
                          : ["Preparing the scan", "Scanning memory", "Scanning the registry", "Scanning files and folders", "Preparing the scan"][phase.frame]
                }
                Column {
                    x: Theme.margin; y: Theme.tabTop; spacing: 10
                    width: parent.width - 2 * Theme.margin
                    // Moves while a phase runs and is full once the scan is over (phase 0 with
                    // its closing title).
                    Rectangle {
                        width: parent.width; height: 6; radius: 3; color: Theme.line
                        Rectangle {
                            width: parent.width; height: parent.height; radius: 3; color: Theme.accent
                            visible: phase.frame === 0 && movie.vars.ScanNowTitle !== ""
                        }
                        Rectangle {
                            id: runner
                            width: 80; height: parent.height; radius: 3; color: Theme.accent
                            visible: phase.frame !== 0 || scanNow.starting
                            SequentialAnimation on x {
                                running: phase.frame !== 0 || scanNow.starting
                                loops: Animation.Infinite
                                NumberAnimation { from: 0; to: runner.parent.width - runner.width; duration: 1400; easing.type: Easing.InOutQuad }
                                NumberAnimation { from: runner.parent.width - runner.width; to: 0; duration: 1400; easing.type: Easing.InOutQuad }
                            }
                        }
                    }
                    Label {
                        width: parent.width
                        text: movie.vars.filesPath
                        elide: Text.ElideMiddle
                        color: Theme.muted; font.pixelSize: Theme.small
                    }
                    Grid {
                        id: cards
                        columns: 3; columnSpacing: 12; rowSpacing: 12
                        Repeater {
                            model: [
                                ["Memory", contract.variable.SMP, contract.variable.IMP, iconMemory],
                                ["Registry", contract.variable.SRI, contract.variable.IRI, iconRegistry],
                                ["Files and folders", contract.variable.SFF, contract.variable.IFF, iconFiles]
                            ]
                            delegate: Rectangle {
                                width: (parent.parent.width - 2 * cards.columnSpacing) / 3; height: 88; radius: 6
                                color: Theme.card; border.color: modelData[3].frame === 1 ? Theme.danger : Theme.line
                                Column {
                                    x: 12; y: 10; spacing: 4
                                    Label { text: modelData[0]; color: Theme.muted; font.pixelSize: Theme.small }
                                    Label { text: movie.vars[modelData[1]] + " scanned"; color: Theme.text; font.pixelSize: Theme.body; font.bold: true }
                                    Label {
                                        text: movie.vars[modelData[2]] + " found"
                                        color: modelData[3].frame === 1 ? Theme.danger : Theme.muted
                                        font.pixelSize: Theme.body
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ButtonRow {
        PushButton {
            label: movie.vars.AbortScan
            primary: true
            focus: true
            // Taken from the scan's first moment: the engine's preparation ("DisableAbort" "0") can
            // take seconds, and the page asks it to stop there too.
            onClicked: movie.fscommand(contract.command.Abort, "")
        }
    }
}
