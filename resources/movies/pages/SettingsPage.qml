import QtQuick
import "../ui"

// The settings page: scan and general options, shields, live update, schedule, the quarantine
// and the ignore list. Each section sends its values as one command; the program answers with
// the settings variables.
Item {
    id: page
    objectName: "settingsPage"
    property int tab: 0
    readonly property var tabs: ["Scan", "General", "Shields", "Update", "Schedule", "Quarantine", "Ignored"]

    function on(name) { return movie.vars[name] === "1" }
    function tf(b) { return b ? "true" : "false" }
    function rows(count, base) {
        var n = parseInt(count)
        var out = []
        for (var i = 0; i < (isNaN(n) ? 0 : n); ++i) out.push(movie.value(base + i))
        return out
    }

    component Check: Item {
        id: check
        property string label
        property string note
        property bool checked
        property bool available: true
        signal toggled()
        width: 220; height: note ? 34 : 22
        opacity: available ? 1 : 0.55
        Rectangle {
            id: box
            y: 3; width: 15; height: 15; radius: 3
            // An unavailable box still shows its setting, as the tray menu does.
            color: check.checked ? Theme.accent : Theme.card
            border.color: check.checked ? Theme.accentDark : Theme.muted
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "\u2713"; color: "white"; font.pixelSize: 11; visible: check.checked }
        }
        Text { textFormat: Text.PlainText; x: 22; y: 2; text: check.label; color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.body }
        Text { textFormat: Text.PlainText; x: 22; y: 18; text: check.note; visible: check.note !== ""; color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.small }
        MouseArea {
            anchors.fill: parent; enabled: check.available
            onClicked: { check.checked = !check.checked; check.toggled() }
        }
    }
    component Choice: Item {
        id: choice
        property string label
        property bool selected
        signal picked()
        width: Math.max(70, caption.implicitWidth + 26); height: 22
        Rectangle {
            y: 3; width: 15; height: 15; radius: 8
            color: Theme.card; border.color: choice.selected ? Theme.accentDark : Theme.muted
            Rectangle { anchors.centerIn: parent; width: 7; height: 7; radius: 4; color: Theme.accent; visible: choice.selected }
        }
        Text { textFormat: Text.PlainText; id: caption; x: 22; y: 2; text: choice.label; color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.body }
        MouseArea { anchors.fill: parent; onClicked: choice.picked() }
    }
    component Spin: Row {
        id: spin
        property string label
        property int value
        property int low: 0
        property int high: 59
        spacing: 4
        Text { textFormat: Text.PlainText; width: 62; y: 5; text: spin.label; color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.body }
        Rectangle {
            width: 22; height: 24; radius: 3; color: Theme.card; border.color: Theme.line
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "\u2212"; color: Theme.text }
            MouseArea { anchors.fill: parent; onClicked: spin.value = spin.value <= spin.low ? spin.high : spin.value - 1 }
        }
        Rectangle {
            width: 38; height: 24; radius: 3; color: Theme.card; border.color: Theme.line
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: spin.value < 10 && spin.high > 31 ? "0" + spin.value : spin.value; color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.body; font.bold: true }
        }
        Rectangle {
            width: 22; height: 24; radius: 3; color: Theme.card; border.color: Theme.line
            Text { textFormat: Text.PlainText; anchors.centerIn: parent; text: "+"; color: Theme.text }
            MouseArea { anchors.fill: parent; onClicked: spin.value = spin.value >= spin.high ? spin.low : spin.value + 1 }
        }
    }
    component Heading: Text {
        textFormat: Text.PlainText
        color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.heading; font.bold: true
    }
    component Rows: Rectangle {
        id: list
        property var items: []
        property var details: []
        property int current: -1
        color: Theme.card; border.color: Theme.line; radius: 3
        clip: true
        onItemsChanged: current = -1
        // The chosen entry, given up as it is acted on: the next action waits for a new choice.
        function take() {
            const item = items[current]
            current = -1
            return item
        }
        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent; visible: list.items.length === 0
            text: "The list is empty."; color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.body
        }
        ListView {
            anchors.fill: parent; anchors.margins: 1
            model: list.items
            delegate: Rectangle {
                width: ListView.view.width; height: 24
                color: index === list.current ? Qt.lighter(Theme.accent, 1.9) : (index % 2 ? Theme.work : Theme.card)
                Text {
                    textFormat: Text.PlainText
                    x: 8; width: parent.width - 110; anchors.verticalCenter: parent.verticalCenter
                    text: modelData; elide: Text.ElideRight
                    color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.body
                }
                Text {
                    textFormat: Text.PlainText
                    anchors.right: parent.right; anchors.rightMargin: 8; anchors.verticalCenter: parent.verticalCenter
                    text: list.details[index] !== undefined ? list.details[index] : ""
                    color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.small
                }
                MouseArea { anchors.fill: parent; onClicked: list.current = index }
            }
        }
    }

    Column {
        x: 20; y: 14; spacing: 6
        width: page.width - 40
        Text { textFormat: Text.PlainText; text: "Settings"; color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.title; font.bold: true }
        Rectangle { width: 48; height: 3; color: Theme.accent }
    }

    TabStrip {
        id: tabRow
        x: 20; y: 54
        width: page.width - 40
        labels: page.tabs
        current: page.tab
        onPicked: function(index) {
            page.tab = index
            if (index === 5) movie.fscommand("IDC_FS_Quarantined", "")
            if (index === 6) movie.fscommand("IDC_FS_IgnoreList", "")
        }
    }
    Rectangle {
        id: sheet
        x: 20; y: tabRow.y + tabRow.height + 6
        width: page.width - 40; height: page.height - y - 16
        color: Theme.card; border.color: Theme.line

        // Scan options.
        Item {
            anchors.fill: parent; anchors.margins: 14
            visible: page.tab === 0
            Column {
                spacing: 4
                Heading { text: "What a scan looks at" }
                Check { id: sm; label: "Running processes"; checked: page.on("SM") }
                Check { id: sr; label: "The registry"; checked: page.on("SR") }
                Check { id: sff; label: "Files and folders"; checked: page.on("SFF") }
                Check { id: sc; label: "Cookies"; checked: page.on("SC") }
                Check { id: saua; label: "Every user's account"; checked: page.on("SAUA") }
                Check { id: sdmpws; label: "Suspend the threads of found processes"; width: 300; checked: page.on("SDMPWS") }
                Check { id: dssrf; label: "Skip the system restore folder"; width: 300; checked: page.on("DSSRF") }
                Check {
                    id: adv; label: "Advanced scan"; note: "Looks into every program file: much slower."; width: 300
                    checked: page.on("Advanced_S")
                    onToggled: if (checked) movie.fscommand("IDC_FS_AdvancedScanSelected", "")
                }
            }
            PushButton {
                anchors.right: parent.right; anchors.bottom: parent.bottom
                objectName: "saveScan"; label: "Save"; primary: true
                onClicked: movie.fscommand("IDC_FS_VantrellOptions",
                    [page.tf(sdmpws.checked), page.tf(saua.checked), page.tf(sm.checked), page.tf(sc.checked),
                     page.tf(sr.checked), page.tf(sff.checked), page.tf(adv.checked), page.tf(dssrf.checked)].join(","))
            }
        }

        // General options and folders.
        Item {
            anchors.fill: parent; anchors.margins: 14
            visible: page.tab === 1
            Column {
                spacing: 4
                Heading { text: "General" }
                Check {
                    id: spph; label: "Run at high priority"; width: 300; checked: page.on("SPPH")
                    onToggled: if (checked) movie.fscommand("IDC_FS_HighPriority", "")
                }
                Check { id: aslf; label: "Keep error and scan logs"; width: 300; checked: page.on("ASLF") }
                Check { id: amstws; label: "Start with Windows"; width: 300; checked: page.on("AMSTWS") }
                Check { id: sm1; label: "Start minimized to the tray"; width: 300; checked: page.on("SM1") }
                Check { id: smfaf; label: "Shred removed files"; width: 300; checked: page.on("SMFAF") }
                Item { width: 1; height: 4 }
                Repeater {
                    model: [["Quarantine folder", "QuarantinedPath", "IDC_FS_BrowseQuarantine"],
                            ["Log folder", "LogFilesPath", "IDC_FS_BrowsLogFiles"]]
                    delegate: Row {
                        spacing: 8
                        Text { textFormat: Text.PlainText; width: 110; y: 6; text: modelData[0]; color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.body }
                        Rectangle {
                            width: sheet.width - 28 - 110 - 90 - 16; height: 26; radius: 3; color: Theme.work; border.color: Theme.line
                            Text {
                                textFormat: Text.PlainText
                                x: 6; width: parent.width - 12; anchors.verticalCenter: parent.verticalCenter
                                text: movie.vars[modelData[1]] || ""; elide: Text.ElideMiddle
                                color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.small
                            }
                        }
                        PushButton { implicitWidth: 84; label: "Browse\u2026"; onClicked: movie.fscommand(modelData[2], "") }
                    }
                }
                Text {
                    textFormat: Text.PlainText
                    text: "Language: " + (movie.vars.strLanguage || "English")
                    color: Theme.muted; font.family: Theme.font; font.pixelSize: Theme.small
                }
            }
            PushButton {
                anchors.right: parent.right; anchors.bottom: parent.bottom
                objectName: "saveGeneral"; label: "Save"; primary: true
                onClicked: movie.fscommand("IDC_FS_SaveGeneralOptions ",
                    [page.tf(spph.checked), page.tf(aslf.checked), page.tf(amstws.checked), page.tf(sm1.checked),
                     page.tf(smfaf.checked)].join(","))
            }
        }

        // Shields.
        Item {
            anchors.fill: parent; anchors.margins: 14
            visible: page.tab === 2
            Heading { id: shieldsHeading; text: "Real-time shields" }
            Grid {
                y: shieldsHeading.height + 8
                columns: 2; columnSpacing: 12; rowSpacing: 2
                Check { id: ess; label: "Start-up programs"; checked: page.on("ESS") }
                Check { id: ebhs; label: "Browser home and search"; checked: page.on("EBHS") }
                Check { id: eiefs; label: "Favorites"; checked: page.on("EIEFS") }
                Check { id: hs; label: "Hosts file"; checked: page.on("HS") }
                Check { id: lsps; label: "Network providers (LSP)"; checked: page.on("LSPS") }
                Check { id: ss; label: "Services"; checked: page.on("SS") }
                Check { id: axi; label: "ActiveX downloads"; checked: page.on("AXI") }
                Check { id: iets; label: "Browser toolbars"; checked: page.on("IETS") }
                Check { id: bhosh; label: "Browser helper objects"; checked: page.on("BHOSH") }
                Check {
                    id: emamps; label: "Memory processes"; note: "Not available: it has no watcher"
                    available: false; checked: page.on("EMAMPS")
                }
            }
            PushButton {
                anchors.right: parent.right; anchors.bottom: parent.bottom
                objectName: "saveShields"; label: "Save"; primary: true
                onClicked: movie.fscommand("IDC_FS_SaveSystemShields ",
                    [page.tf(ess.checked), page.tf(emamps.checked), page.tf(hs.checked), page.tf(lsps.checked),
                     page.tf(ss.checked), page.tf(ebhs.checked), page.tf(eiefs.checked), page.tf(axi.checked),
                     page.tf(iets.checked), page.tf(bhosh.checked)].join(","))
            }
        }

        // Live update.
        Item {
            id: update
            anchors.fill: parent; anchors.margins: 14
            visible: page.tab === 3
            property string how: page.on("TTLU") ? "time" : (page.on("UAPS") ? "startup" : "manual")
            property bool pm: page.on("CurrentPm_LU")
            Column {
                spacing: 6
                Heading { text: "Definitions updates" }
                Choice { label: "Only when I ask"; selected: update.how === "manual"; onPicked: update.how = "manual" }
                Choice { label: "When the program starts"; selected: update.how === "startup"; onPicked: update.how = "startup" }
                Choice { label: "Every day at the time below"; selected: update.how === "time"; onPicked: update.how = "time" }
                Row {
                    spacing: 14
                    Spin { id: luHour; label: "Hour"; low: 1; high: 12; value: parseInt(movie.vars.CurrentHour_LU) || 12 }
                    Spin { id: luMinute; label: "Minute"; low: 0; high: 59; value: parseInt(movie.vars.CurrentMinute_LU) || 0 }
                }
                Row {
                    spacing: 10
                    Choice { label: "AM"; selected: !update.pm; onPicked: update.pm = false }
                    Choice { label: "PM"; selected: update.pm; onPicked: update.pm = true }
                }
            }
            PushButton {
                anchors.left: parent.left; anchors.bottom: parent.bottom
                label: "Update now"; onClicked: movie.fscommand("IDC_FS_UpdateNow", "")
            }
            PushButton {
                anchors.right: parent.right; anchors.bottom: parent.bottom
                objectName: "saveUpdate"; label: "Save"; primary: true
                onClicked: movie.fscommand("IDC_FS_SaveLiveUpdate",
                    [page.tf(update.how === "manual"), page.tf(update.how === "startup"), page.tf(update.how === "time"),
                     luHour.value, luMinute.value, page.tf(!update.pm), page.tf(update.pm)].join(","))
            }
        }

        // Schedule.
        Item {
            id: schedule
            anchors.fill: parent; anchors.margins: 14
            visible: page.tab === 4
            property string type: movie.vars.TypeOfSchedule || "None"
            property string day: movie.vars.CurrentDayName || "Monday"
            property bool pm: page.on("CurrentPm")
            Column {
                spacing: 6
                Heading { text: "Scheduled scan" }
                Row {
                    spacing: 6
                    Repeater {
                        model: ["None", "Daily", "Weekly", "Monthly"]
                        delegate: Choice { label: modelData; selected: schedule.type === modelData; onPicked: schedule.type = modelData }
                    }
                }
                Row {
                    spacing: 3
                    visible: schedule.type === "Weekly"
                    Repeater {
                        model: ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]
                        delegate: Rectangle {
                            width: 52; height: 24; radius: 3
                            color: schedule.day.toLowerCase() === modelData.toLowerCase() ? Theme.accent : Theme.work
                            border.color: Theme.line
                            Text {
                                textFormat: Text.PlainText
                                anchors.centerIn: parent; text: modelData.substring(0, 3)
                                color: schedule.day.toLowerCase() === modelData.toLowerCase() ? "white" : Theme.text
                                font.family: Theme.font; font.pixelSize: Theme.small
                            }
                            MouseArea { anchors.fill: parent; onClicked: schedule.day = modelData }
                        }
                    }
                }
                Spin {
                    id: dayOfMonth; visible: schedule.type === "Monthly"
                    label: "Day"; low: 1; high: 31; value: parseInt(movie.vars.CurrentDayNumber) || 1
                }
                Row {
                    spacing: 14
                    visible: schedule.type !== "None"
                    Spin { id: hour; label: "Hour"; low: 1; high: 12; value: parseInt(movie.vars.CurrentHour) || 12 }
                    Spin { id: minute; label: "Minute"; low: 0; high: 59; value: parseInt(movie.vars.CurrentMinute) || 0 }
                }
                Row {
                    spacing: 10
                    visible: schedule.type !== "None"
                    Choice { label: "AM"; selected: !schedule.pm; onPicked: schedule.pm = false }
                    Choice { label: "PM"; selected: schedule.pm; onPicked: schedule.pm = true }
                }
            }
            PushButton {
                anchors.right: parent.right; anchors.bottom: parent.bottom
                objectName: "saveSchedule"; label: "Save"; primary: true
                onClicked: movie.fscommand("IDC_FS_SaveScheduleOptions",
                    [schedule.type, schedule.day, dayOfMonth.value, hour.value, minute.value,
                     page.tf(!schedule.pm), page.tf(schedule.pm)].join(","))
            }
        }

        // Quarantine.
        Item {
            anchors.fill: parent; anchors.margins: 14
            visible: page.tab === 5
            Heading { id: qHeading; text: "Quarantined threats" }
            Rows {
                id: quarantined
                y: qHeading.height + 8
                width: parent.width; height: parent.height - y - 40
                items: page.rows(movie.vars.NumberOfQuarantinedItems, "NamesOfQuarantinedItems")
            }
            Row {
                anchors.bottom: parent.bottom; spacing: 8
                PushButton {
                    label: "Restore"; primary: true
                    enabled: quarantined.current >= 0
                    onClicked: movie.fscommand("IDC_FS_Restore", quarantined.take())
                }
                PushButton {
                    label: "Remove"
                    enabled: quarantined.current >= 0
                    onClicked: movie.fscommand("IDC_FS_RemoveQuarantined", quarantined.take())
                }
            }
            PushButton {
                anchors.right: parent.right; anchors.bottom: parent.bottom
                label: "Remove all"; onClicked: movie.fscommand("IDC_FS_RemoveAll_Quarantined", "")
            }
        }

        // Ignore list.
        Item {
            anchors.fill: parent; anchors.margins: 14
            visible: page.tab === 6
            Heading { id: iHeading; text: "Threats always ignored" }
            Rows {
                id: ignored
                y: iHeading.height + 8
                width: parent.width; height: parent.height - y - 40
                items: page.rows(movie.vars.NumberOfIgnoredItems, "NamesOfIgnoredItems")
                details: page.rows(movie.vars.NumberOfIgnoredItems, "IgnoredItemsLevel")
            }
            PushButton {
                anchors.left: parent.left; anchors.bottom: parent.bottom
                label: "Remove"; primary: true
                enabled: ignored.current >= 0
                onClicked: {
                    const detail = ignored.details[ignored.current]
                    movie.fscommand("IDC_FS_Remove", ignored.take() + "," + detail)
                }
            }
            PushButton {
                anchors.right: parent.right; anchors.bottom: parent.bottom
                label: "Remove all"; onClicked: movie.fscommand("IDC_FS_RemoveAll_Ignore", "")
            }
        }
    }
}
