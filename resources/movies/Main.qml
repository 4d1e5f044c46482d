import QtQuick
import Vantrell.Movie
import "ui"

// The main window's movie: title bar, navigation and one page at a time in the work area.
// Clips the program drives: "_root" (frame 1 shows the settings), "_root.largForm" (its frame
// picks the page; the spans after two of its frames fade the home page in), "_root.smallForm" with
// "_root.smallForm.MainScanButton" (the navigation), "_root.afterscan_mc" (the end of a scan).
// The commands and frame numbers are the program's `contract`; the movie tells the program where
// the results grid lies (`gridSlot`, in the window's coordinates; empty while no page offers one).
Movie {
    id: root
    width: 640; height: 420
    frames: 2
    // The keyboard starts at the movie: Tab goes to the navigation, then through the page.
    focus: true
    variables: ({
        "ALogging_B": "", "ALogging_E": "", "AMSTWS": "", "ASLF": "", "AXI": "", "Advanced_S": "", "BHOSH": 
        "", "CurrentAm": "", "CurrentAm_LU": "", "CurrentDayName": "", "CurrentDayNumber": "", 
        "CurrentHour": "", "CurrentHour_LU": "", "CurrentMinute": "", "CurrentMinute_LU": "", "CurrentPm": 
        "", "CurrentPm_LU": "", "CustomScanCheck": "", "DSSRF": "", "DeepScanCheck": "", "DefFile_N": "", "DefVersion_N": "", 
        "EBHS": "", "EIEFS": "", "EMAMPS": "", "ESS": "", "FCSharing_B": "", "HS": "", "IETS": "", 
        "IgnoredItemsLevel": "", "LSPS": "", "LanguageLabel": "", "LastScan_D": "", "LastSelectedLang": "", 
        "LogFilesPath": "", "MUD": "", "NamesOfAllowedItems": "", "NamesOfBlockedItems": "", 
        "NamesOfIgnoredItems": "", "NamesOfQuarantinedItems": "", "NamesOfToolItems": "", 
        "NoSupportedLanguage": "", "NumOfIgnItems_N": "", "NumOfInfItems_N": "", "NumOfQuarItems_N": "", 
        "NumOfRemItems_N": "", "NumOfScans_N": "", "NumberOfAllowedItems": "", "NumberOfBlockedItems": "", 
        "NumberOfIgnoredItems": "", "NumberOfQuarantinedItems": "", "NumberOfToolItems": "", 
        "QuarantinedPath": "", "QuickScanCheck": "", "RRServ_B": "", "RefreshAlerts": "", "SAUA": "", "SC": 
        "", "ScanPanel": "", "SDMPWS": "", "SM": "", "SM1": "", "SMFAF": "", "SPPH": "", "SR": "", "SS": "", "ScanningType": 
        "", "TFiles_B": "", "TFrameNo": "", "TFrameNoo": "", "TOffRemote_B": "", "TTLU": "", 
        "ThreatDescription": "", "ThreatLocation": "", "ThreatLevel": "", "ThreatName": "", "ThreatRecommendedAction": "", 
        "ThreatType": "", "ToolItemsDetails": "", "ToolsManager": "", "TypeOfSchedule": "", "UAPS": "", "UpdateTollsList": "", 
        "Version": "", "WindowsVersion": "", "_root.resultmsg": "", "acquireLic_B": "", "autoStart_B": "", "autoStart_E": "", 
        "autoSuggest_B": "", "autoUpdate_B": "", "codecs_B": "", "currentD": "", "dailyBtn": "", 
        "disErrReport_B": "", "enErrReport_B": "", "errServ_B": "", "fastShutDown_B": "", "integratWin_B": 
        "", "limitBandWith_B": "", "limitBandWith_E": "", "maxConn_B": "", "messServ_B": "", "monthlyBtn": 
        "", "msnInfo": "", "msnOLook_B": "", "noact_B": "", "noact_E": "", "noneBtn": "", "notifyReport_B": 
        "", "officeXp_B": "", "onceDay_B": "", "onceWeek_B": "", "oncemonth_B": "", "outlookInfo": "", 
        "regDone_B": "", "resultmsg": "", "scheduledUpdate_B": "", "schedulerServ_B": "", "selectMeTools": 
        "", "shutDown_B": "", "startBtnStatus": "", "startBtns": "", "strLanguage": "", "synchronizeNet_B": 
        "", "timeServ_B": "", "uninstall_B": "", "uninstall_E": "", "uniquelyID_B": "", "updateServ_B": "", "upunServ_B": "", 
        "weeklyBtn": ""
    })

    readonly property string page: root.frame === contract.frame.RootSettings ? contract.page.Settings
        : (startForm.frame === contract.frame.StartFormResults && largForm.frame >= contract.frame.Results) ? contract.page.Results
        : pageAt(largForm.frame)
    function pageAt(f) {
        if (f < contract.frame.Results) return contract.page.Home
        if (f < contract.frame.ScanFrom) return contract.page.Results
        if (f < contract.frame.AlertsFrom) return contract.page.Scan
        if (f < contract.frame.Settings) return contract.page.Alerts
        if (f < contract.frame.Tools) return contract.page.Settings
        if (f < contract.frame.Privacy) return contract.page.Tools
        if (f < contract.frame.About) return contract.page.Privacy
        return contract.page.About
    }
    readonly property rect gridSlot: pageLoader.item && pageLoader.item.gridSlot !== undefined
        ? Qt.rect(largForm.x + pageLoader.item.gridSlot.x, largForm.y + pageLoader.item.gridSlot.y,
                  pageLoader.item.gridSlot.width, pageLoader.item.gridSlot.height)
        : Qt.rect(0, 0, 0, 0)
    // The results grid's place in the page's keyboard order: true while it has the keyboard, which
    // the program then hands to the grid and tells the page (`gridTaken`); Tab and Shift+Tab in the
    // grid go on in the page from that place (`leaveGrid`).
    readonly property bool gridFocus: pageLoader.item !== null && pageLoader.item.gridFocus === true
    function gridTaken() { if (pageLoader.item && pageLoader.item.gridTaken) pageLoader.item.gridTaken() }
    function leaveGrid(next) { if (pageLoader.item && pageLoader.item.leaveGrid) pageLoader.item.leaveGrid(next) }
    // While the scan panel covers the work area the navigation stays where it is: the scan (or
    // its outcome, behind "Proceed") is what the page shows until the user proceeds.
    readonly property bool scanPanel: movie.vars.ScanPanel === "1"
    // A navigation click moves the movie as the program would, then tells the program.
    function go(frame, command) {
        root.gotoAndStop(contract.frame.RootPages)
        startForm.gotoAndStop(0)
        largForm.gotoAndStop(frame)
        movie.fscommand(command, "")
    }

    Rectangle { anchors.fill: parent; color: Theme.work; border.color: Theme.frameDark }

    // The scan page sends "start_form_mc" to its results frame when it hands its findings to the
    // results page; a navigation click takes it back.
    Clip {
        name: "contents_mc"
        Clip { id: startForm; name: "start_form_mc"; frames: 81 }
    }

    TitleBar {
        id: titleBar
        width: parent.width
        title: movie.vars.Version ? "Vantrell  " + movie.vars.Version : "Vantrell"
        onDragStarted: movie.fscommand(contract.command.Drag, "")
        onMinimizeClicked: movie.fscommand(contract.command.Minimize, "")
        onCloseClicked: movie.fscommand(contract.command.Close, "")
    }

    Clip {
        id: smallForm
        name: "smallForm"
        y: titleBar.height
        width: 150; height: parent.height - titleBar.height
        frames: 12; stops: [0, 11]

        Rectangle { anchors.fill: parent; color: Theme.frame }
        // The navigation settles in on play: the highlight slides to its place.
        Rectangle {
            width: 4; height: 40; color: Theme.accent
            y: navColumn.y + 40 * (root.page === contract.page.Home ? 0 : 1) - (11 - smallForm.frame) * 3
            visible: smallForm.playing
        }
        Clip {
            id: mainScanButton
            name: "MainScanButton"
            frames: 12
        }
        Column {
            id: navColumn
            y: 12
            width: parent.width
            enabled: !root.scanPanel
            NavButton { label: "Home"; glyph: "\u2302"; current: root.page === contract.page.Home; onClicked: root.go(contract.frame.Home, contract.command.Start) }
            NavButton { label: "Scan"; glyph: "\u25CE"; current: root.page === contract.page.Scan || root.page === contract.page.Results; onClicked: root.go(contract.frame.Scan, contract.command.Scan) }
            NavButton { label: "Alerts"; glyph: "\u26A0"; current: root.page === contract.page.Alerts; onClicked: root.go(contract.frame.Alerts, contract.command.Alerts) }
            NavButton {
                label: "Settings"; glyph: "\u2699"; current: root.page === contract.page.Settings
                onClicked: { largForm.gotoAndStop(contract.frame.Settings); root.gotoAndStop(contract.frame.RootSettings); movie.fscommand(contract.command.Settings, "") }
            }
            NavButton { label: "Tools"; glyph: "\u2692"; current: root.page === contract.page.Tools; onClicked: root.go(contract.frame.Tools, contract.command.ToolsSection) }
            NavButton { label: "Privacy"; glyph: "\u25D0"; current: root.page === contract.page.Privacy; onClicked: root.go(contract.frame.Privacy, contract.command.Privacy) }
        }
        Column {
            anchors.bottom: parent.bottom; anchors.bottomMargin: 10
            width: parent.width
            NavButton { label: "Update"; glyph: "\u21BB"; onClicked: movie.fscommand(contract.command.LiveUpdate, "") }
            NavButton { label: "Help"; glyph: "?"; onClicked: movie.fscommand(contract.command.Help, "") }
            NavButton { label: "About"; glyph: "i"; current: root.page === contract.page.About; enabled: !root.scanPanel; onClicked: root.go(contract.frame.About, contract.command.AboutUs) }
        }
    }

    Clip {
        id: largForm
        name: "largForm"
        x: smallForm.width; y: titleBar.height
        width: parent.width - x; height: parent.height - y
        frames: 120
        readonly property var at: contract.frame
        stops: [at.Home, at.HomeFromResults + 10, at.HomeFromScan + 10, at.Results, at.Scan, at.ManageAlerts, at.Alerts,
                at.Settings, at.Tools, at.Privacy, at.About]
        clip: true

        Loader {
            id: pageLoader
            anchors.fill: parent
            source: "pages/" + root.page + "Page.qml"
            // Ten frames from either start are the fade of a return to the home page.
            readonly property int fade: largForm.frame
                - (largForm.frame >= largForm.at.HomeFromScan ? largForm.at.HomeFromScan : largForm.at.HomeFromResults)
            opacity: largForm.frame >= largForm.at.HomeFromResults && fade < 10 ? fade / 10 : 1
        }
    }

    Clip {
        id: afterscan
        name: "afterscan_mc"
        anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 12
        width: 200; height: 32
        frames: 24; stops: [0, 23]
        visible: frame > 0 && frame < 23
        // Hidden parts are made when they first show: the start-up draws only what is seen.
        Loader {
            anchors.fill: parent
            active: afterscan.visible
            sourceComponent: Rectangle {
                radius: 4; color: Theme.frameDark
                opacity: Math.min(1, afterscan.frame / 6)
                Label { anchors.centerIn: parent; text: "Scan complete"; color: Theme.frameText; font.pixelSize: Theme.body }
            }
        }
    }
}
