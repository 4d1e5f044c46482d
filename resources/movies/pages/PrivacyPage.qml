import QtQuick
import "../ui"

// The privacy page: six groups of Windows settings, one shown at a time. Each box shows what the
// program read back from the registry ("<name>_B", usable when "<name>_E" is not "0"); Save sends
// the group's boxes, in order, as "1" or "0" joined by ",".
Item {
    id: page
    property int group: 0
    // The user's clicks since the last save: box variable -> "1" or "0".
    property var edits: ({})

    readonly property var groups: [
        { title: "Browser", command: contract.command.PrivacyBrowser, boxes: [
            [contract.variable.autoUpdate_B, "Do not look for newer versions of Internet Explorer"],
            [contract.variable.integratWin_B, "Use integrated Windows authentication"],
            [contract.variable.autoSuggest_B, "Do not complete typed addresses inline"],
            [contract.variable.maxConn_B, "Allow ten connections to one server"],
            [contract.variable.scheduledUpdate_B, "Do not update subscribed pages on a schedule"],
            [contract.variable.TFiles_B, "Keep the Temporary Internet Files cache"],
            [contract.variable.ALogging_B, "Remove the Alexa extension (cannot be undone)", contract.variable.ALogging_E] ] },
        { title: "Services", command: contract.command.PrivacyServices, boxes: [
            [contract.variable.errServ_B, "Disable the Error Reporting service"],
            [contract.variable.timeServ_B, "Disable the Windows Time service"],
            [contract.variable.schedulerServ_B, "Disable the Task Scheduler"],
            [contract.variable.updateServ_B, "Disable Automatic Updates"],
            [contract.variable.messServ_B, "Disable the Messenger service"],
            [contract.variable.upunServ_B, "Disable the Universal Plug and Play host"],
            [contract.variable.FCSharing_B, "Disable the Internet connection firewall and sharing"],
            [contract.variable.RRServ_B, "Disable Remote Registry"] ] },
        { title: "Messenger", command: contract.command.PrivacyMessenger, radio: true, note: contract.variable.msnInfo, boxes: [
            [contract.variable.noact_B, "Leave MSN Messenger as it is", contract.variable.noact_E],
            [contract.variable.autoStart_B, "Do not start MSN Messenger with Windows", contract.variable.autoStart_E],
            [contract.variable.uninstall_B, "Uninstall MSN Messenger", contract.variable.uninstall_E] ] },
        { title: "Player", command: contract.command.PrivacyMediaPlayer, radioCount: 3, boxes: [
            [contract.variable.onceDay_B, "Look for Player updates once a day"],
            [contract.variable.onceWeek_B, "Look for Player updates once a week"],
            [contract.variable.oncemonth_B, "Look for Player updates once a month"],
            [contract.variable.codecs_B, "Do not ask before codecs are downloaded"],
            [contract.variable.uniquelyID_B, "Do not send the Player's unique identifier"],
            [contract.variable.acquireLic_B, "Do not acquire licences without asking"] ] },
        { title: "Errors", command: contract.command.PrivacyErrorReport, radio: true, boxes: [
            [contract.variable.disErrReport_B, "Do not report errors"],
            [contract.variable.notifyReport_B, "Only tell me when an error happens"],
            [contract.variable.enErrReport_B, "Report errors"] ] },
        { title: "Other", command: contract.command.PrivacyMisc, note: contract.variable.outlookInfo, boxes: [
            [contract.variable.shutDown_B, "Clear the page file at shutdown"],
            [contract.variable.limitBandWith_B, "Do not let the packet scheduler reserve bandwidth", contract.variable.limitBandWith_E, true],
            [contract.variable.TOffRemote_B, "Turn Remote Assistance off"],
            [contract.variable.regDone_B, "Mark Windows as registered"],
            [contract.variable.msnOLook_B, "Hide Windows Messenger in Outlook Express *"],
            [contract.variable.officeXp_B, "Turn Office XP error reporting off"],
            [contract.variable.synchronizeNet_B, "Do not synchronise the clock with an Internet time server"],
            [contract.variable.fastShutDown_B, "End programs that do not respond at shutdown"] ] }
    ]

    function shown(name) {
        if (edits[name] !== undefined) return edits[name] === "1"
        return movie.vars[name] === "1"
    }
    // "_E" "0" disables a box; for the bandwidth row, "_E" "1" marks a value this page did not write.
    function usable(box) {
        if (box.length < 3 || box[3]) return true
        return movie.vars[box[2]] !== "0"
    }
    function toggle(index) {
        var g = groups[group]
        var box = g.boxes[index]
        if (!usable(box)) return
        var e = Object.assign({}, edits)
        var radioCount = g.radio ? g.boxes.length : (g.radioCount || 0)
        if (index < radioCount) {
            for (var i = 0; i < radioCount; ++i) e[g.boxes[i][0]] = i === index ? "1" : "0"
        } else {
            e[box[0]] = shown(box[0]) ? "0" : "1"
        }
        edits = e
        if (box[0] === contract.variable.ALogging_B && e[box[0]] === "1") movie.fscommand(contract.command.AccessLogging, "")
    }
    function save() {
        var g = groups[group]
        var parts = []
        for (var i = 0; i < g.boxes.length; ++i) parts.push(shown(g.boxes[i][0]) && usable(g.boxes[i]) ? "1" : "0")
        var e = Object.assign({}, edits)
        for (var j = 0; j < g.boxes.length; ++j) delete e[g.boxes[j][0]]
        edits = e
        movie.fscommand(g.command, parts.join(","))
    }

    PageTitle { text: "Privacy" }

    TabStrip {
        id: tabRow
        labels: page.groups.map(function(g) { return g.title })
        current: page.group
        onPicked: function(index) { page.group = index }
    }

    Rectangle {
        x: Theme.margin; y: tabRow.y + tabRow.height + 6
        width: page.width - 2 * Theme.margin; height: boxes.implicitHeight + 16
        color: Theme.card; border.color: Theme.line; radius: 3
        Column {
            id: boxes
            x: 12; y: 8; spacing: 2
            width: parent.width - 24
            Repeater {
                model: page.groups[page.group].boxes
                delegate: CheckBox {
                    width: boxes.width
                    autoToggle: false
                    radio: !!page.groups[page.group].radio || index < (page.groups[page.group].radioCount || 0)
                    checked: page.shown(modelData[0])
                    available: page.usable(modelData)
                    label: modelData[1]
                    onToggled: page.toggle(index)
                }
            }
        }
    }

    Label {
        readonly property string noteName: page.groups[page.group].note || ""
        x: Theme.margin; width: page.width - 2 * Theme.margin - saveRow.width - 14
        anchors.verticalCenter: saveRow.verticalCenter
        visible: text !== ""
        text: noteName !== "" && movie.vars[noteName] !== undefined ? movie.vars[noteName] : ""
        wrapMode: Text.WordWrap
        color: Theme.muted; font.pixelSize: Theme.small; font.italic: true
    }
    ButtonRow {
        id: saveRow
        PushButton {
            id: saveButton
            label: "Save"
            primary: true
            onClicked: page.save()
        }
    }
}
