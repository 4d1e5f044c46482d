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

    component Heading: Label {
        color: Theme.text; font.pixelSize: Theme.heading; font.bold: true
    }
    component Check: CheckBox {}
    component Choice: CheckBox {
        property bool selected
        signal picked()
        radio: true; autoToggle: false
        checked: selected
        onToggled: picked()
    }
    component Rows: ListBox {
        onItemsChanged: current = -1
        onChosen: function(index) { current = index }
        // The chosen entry, given up as it is acted on: the next action waits for a new choice.
        function take() {
            const item = items[current]
            current = -1
            return item
        }
    }

    PageTitle { text: "Settings" }

    TabStrip {
        id: tabRow
        labels: page.tabs
        current: page.tab
        onPicked: function(index) {
            page.tab = index
            if (index === 5) movie.fscommand(contract.command.Quarantined, "")
            if (index === 6) movie.fscommand(contract.command.IgnoreList, "")
        }
    }
    Rectangle {
        id: sheet
        x: Theme.margin; y: tabRow.y + tabRow.height + 6
        width: page.width - 2 * Theme.margin; height: page.height - y - 16
        color: Theme.card; border.color: Theme.line

        // Scan options.
        Item {
            anchors.fill: parent; anchors.margins: 14
            visible: page.tab === 0
            Column {
                spacing: 4
                Heading { text: "What a scan looks at" }
                Check { id: sm; label: "Running processes"; checked: page.on(contract.variable.SM) }
                Check { id: sr; label: "The registry"; checked: page.on(contract.variable.SR) }
                Check { id: sff; label: "Files and folders"; checked: page.on(contract.variable.SFF) }
                Check { id: sc; label: "Cookies"; checked: page.on(contract.variable.SC) }
                Check { id: saua; label: "Every user's account"; checked: page.on(contract.variable.SAUA) }
                Check { id: sdmpws; label: "Suspend the threads of found processes"; width: 300; checked: page.on(contract.variable.SDMPWS) }
                Check { id: dssrf; label: "Skip the system restore folder"; width: 300; checked: page.on(contract.variable.DSSRF) }
                Check {
                    id: adv; label: "Advanced scan"; note: "Looks into every program file: much slower."; width: 300
                    checked: page.on(contract.variable.Advanced_S)
                    onToggled: if (checked) movie.fscommand(contract.command.AdvancedScanSelected, "")
                }
            }
            ButtonRow {
                sideMargin: 0; baseMargin: 0
                PushButton {
                    objectName: "saveScan"; label: "Save"; primary: true
                    onClicked: movie.fscommand(contract.command.VantrellOptions,
                        [page.tf(sdmpws.checked), page.tf(saua.checked), page.tf(sm.checked), page.tf(sc.checked),
                         page.tf(sr.checked), page.tf(sff.checked), page.tf(adv.checked), page.tf(dssrf.checked)].join(","))
                }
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
                    id: spph; label: "Run at high priority"; width: 300; checked: page.on(contract.variable.SPPH)
                    onToggled: if (checked) movie.fscommand(contract.command.HighPriority, "")
                }
                Check { id: aslf; label: "Keep error and scan logs"; width: 300; checked: page.on(contract.variable.ASLF) }
                Check { id: amstws; label: "Start with Windows"; width: 300; checked: page.on(contract.variable.AMSTWS) }
                Check { id: sm1; label: "Start minimized to the tray"; width: 300; checked: page.on(contract.variable.SM1) }
                Check { id: smfaf; label: "Shred removed files"; width: 300; checked: page.on(contract.variable.SMFAF) }
                Item { width: 1; height: 4 }
                Repeater {
                    model: [["Quarantine folder", contract.variable.QuarantinedPath, contract.command.BrowseQuarantine],
                            ["Log folder", contract.variable.LogFilesPath, contract.command.BrowseLogFiles]]
                    delegate: Row {
                        spacing: 8
                        Label { width: 110; y: 6; text: modelData[0]; color: Theme.muted; font.pixelSize: Theme.body }
                        Rectangle {
                            width: sheet.width - 28 - 110 - 90 - 16; height: 26; radius: 3; color: Theme.work; border.color: Theme.line
                            Label {
                                x: 6; width: parent.width - 12; anchors.verticalCenter: parent.verticalCenter
                                text: movie.vars[modelData[1]] || ""; elide: Text.ElideMiddle
                                color: Theme.text; font.pixelSize: Theme.small
                            }
                        }
                        PushButton { implicitWidth: 84; label: "Browse\u2026"; onClicked: movie.fscommand(modelData[2], "") }
                    }
                }
                Label {
                    text: "Language: " + (movie.vars.strLanguage || "English")
                    color: Theme.muted; font.pixelSize: Theme.small
                }
            }
            ButtonRow {
                sideMargin: 0; baseMargin: 0
                PushButton {
                    objectName: "saveGeneral"; label: "Save"; primary: true
                    onClicked: movie.fscommand(contract.command.SaveGeneralOptions,
                        [page.tf(spph.checked), page.tf(aslf.checked), page.tf(amstws.checked), page.tf(sm1.checked),
                         page.tf(smfaf.checked)].join(","))
                }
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
                Check { id: ess; label: "Start-up programs"; checked: page.on(contract.variable.ESS) }
                Check { id: ebhs; label: "Browser home and search"; checked: page.on(contract.variable.EBHS) }
                Check { id: eiefs; label: "Favorites"; checked: page.on(contract.variable.EIEFS) }
                Check { id: hs; label: "Hosts file"; checked: page.on(contract.variable.HS) }
                Check { id: lsps; label: "Network providers (LSP)"; checked: page.on(contract.variable.LSPS) }
                Check { id: ss; label: "Services"; checked: page.on(contract.variable.SS) }
                Check { id: axi; label: "ActiveX downloads"; checked: page.on(contract.variable.AXI) }
                Check { id: iets; label: "Browser toolbars"; checked: page.on(contract.variable.IETS) }
                Check { id: bhosh; label: "Browser helper objects"; checked: page.on(contract.variable.BHOSH) }
                Check {
                    id: emamps; label: "Memory processes"; note: "Not available: it has no watcher"
                    available: false; checked: page.on(contract.variable.EMAMPS)
                }
            }
            ButtonRow {
                sideMargin: 0; baseMargin: 0
                PushButton {
                    objectName: "saveShields"; label: "Save"; primary: true
                    onClicked: movie.fscommand(contract.command.SaveSystemShields,
                        [page.tf(ess.checked), page.tf(emamps.checked), page.tf(hs.checked), page.tf(lsps.checked),
                         page.tf(ss.checked), page.tf(ebhs.checked), page.tf(eiefs.checked), page.tf(axi.checked),
                         page.tf(iets.checked), page.tf(bhosh.checked)].join(","))
                }
            }
        }

        // Live update.
        Item {
            id: update
            anchors.fill: parent; anchors.margins: 14
            visible: page.tab === 3
            property string how: page.on(contract.variable.TTLU) ? "time" : (page.on(contract.variable.UAPS) ? "startup" : "manual")
            property bool pm: page.on(contract.variable.CurrentPm_LU)
            Column {
                spacing: 6
                Heading { text: "Definitions updates" }
                Choice { label: "Only when I ask"; selected: update.how === "manual"; onPicked: update.how = "manual" }
                Choice { label: "When the program starts"; selected: update.how === "startup"; onPicked: update.how = "startup" }
                Choice { label: "Every day at the time below"; selected: update.how === "time"; onPicked: update.how = "time" }
                Row {
                    spacing: 14
                    TimeField { id: luHour; label: "Hour"; low: 1; high: 12; value: parseInt(movie.vars.CurrentHour_LU) || 12 }
                    TimeField { id: luMinute; label: "Minute"; low: 0; high: 59; value: parseInt(movie.vars.CurrentMinute_LU) || 0 }
                }
                Row {
                    spacing: 10
                    Choice { label: "AM"; selected: !update.pm; onPicked: update.pm = false }
                    Choice { label: "PM"; selected: update.pm; onPicked: update.pm = true }
                }
            }
            ButtonRow {
                sideMargin: 0; baseMargin: 0
                PushButton { label: "Update now"; onClicked: movie.fscommand(contract.command.UpdateNow, "") }
                PushButton {
                    objectName: "saveUpdate"; label: "Save"; primary: true
                    onClicked: movie.fscommand(contract.command.SaveLiveUpdate,
                        [page.tf(update.how === "manual"), page.tf(update.how === "startup"), page.tf(update.how === "time"),
                         luHour.value, luMinute.value, page.tf(!update.pm), page.tf(update.pm)].join(","))
                }
            }
        }

        // Schedule.
        Item {
            id: schedule
            anchors.fill: parent; anchors.margins: 14
            visible: page.tab === 4
            property string type: movie.vars.TypeOfSchedule || "None"
            property string day: movie.vars.CurrentDayName || "Monday"
            property bool pm: page.on(contract.variable.CurrentPm)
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
                            activeFocusOnTab: true
                            Keys.onSpacePressed: schedule.day = modelData
                            color: schedule.day.toLowerCase() === modelData.toLowerCase() ? Theme.accent : Theme.work
                            border.color: Theme.line
                            Label {
                                anchors.centerIn: parent; text: modelData.substring(0, 3)
                                color: schedule.day.toLowerCase() === modelData.toLowerCase() ? "white" : Theme.text
                                font.pixelSize: Theme.small
                            }
                            FocusRing { inset: -2; radius: 4 }
                            MouseArea { anchors.fill: parent; onClicked: schedule.day = modelData }
                        }
                    }
                }
                TimeField {
                    id: dayOfMonth; visible: schedule.type === "Monthly"
                    label: "Day"; low: 1; high: 31; value: parseInt(movie.vars.CurrentDayNumber) || 1
                }
                Row {
                    spacing: 14
                    visible: schedule.type !== "None"
                    TimeField { id: hour; label: "Hour"; low: 1; high: 12; value: parseInt(movie.vars.CurrentHour) || 12 }
                    TimeField { id: minute; label: "Minute"; low: 0; high: 59; value: parseInt(movie.vars.CurrentMinute) || 0 }
                }
                Row {
                    spacing: 10
                    visible: schedule.type !== "None"
                    Choice { label: "AM"; selected: !schedule.pm; onPicked: schedule.pm = false }
                    Choice { label: "PM"; selected: schedule.pm; onPicked: schedule.pm = true }
                }
            }
            ButtonRow {
                sideMargin: 0; baseMargin: 0
                PushButton {
                    objectName: "saveSchedule"; label: "Save"; primary: true
                    onClicked: movie.fscommand(contract.command.SaveScheduleOptions,
                        [schedule.type, schedule.day, dayOfMonth.value, hour.value, minute.value,
                         page.tf(!schedule.pm), page.tf(schedule.pm)].join(","))
                }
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
                items: page.rows(movie.vars.NumberOfQuarantinedItems, contract.variable.NamesOfQuarantinedItems)
            }
            ButtonRow {
                sideMargin: 0; baseMargin: 0
                PushButton {
                    label: "Remove all"; enabled: quarantined.items.length > 0
                    onClicked: movie.fscommand(contract.command.RemoveAllQuarantined, "")
                }
                PushButton {
                    label: "Remove"; enabled: quarantined.current >= 0
                    onClicked: movie.fscommand(contract.command.RemoveQuarantined, quarantined.take())
                }
                PushButton {
                    label: "Restore"; primary: true; enabled: quarantined.current >= 0
                    onClicked: movie.fscommand(contract.command.Restore, quarantined.take())
                }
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
                items: page.rows(movie.vars.NumberOfIgnoredItems, contract.variable.NamesOfIgnoredItems)
                details: page.rows(movie.vars.NumberOfIgnoredItems, contract.variable.IgnoredItemsLevel)
            }
            ButtonRow {
                sideMargin: 0; baseMargin: 0
                PushButton {
                    label: "Remove all"; enabled: ignored.items.length > 0
                    onClicked: movie.fscommand(contract.command.RemoveAllIgnored, "")
                }
                PushButton {
                    label: "Remove"; primary: true; enabled: ignored.current >= 0
                    onClicked: {
                        const detail = ignored.details[ignored.current]
                        movie.fscommand(contract.command.RemoveIgnored, ignored.take() + "," + detail)
                    }
                }
            }
        }
    }
}
