import QtQuick
import Vantrell.Movie
import "ui"

// A shield alert: 231 x 233, rising from the bottom right corner. Three kinds, told by the clips
// the program sets: the approval (two buttons, Allow and Block), the blocked notice (one button,
// warning sign) and the allowed notice (one button, information sign). The message is a headline
// followed by the change's lines, each after a CR. The default button is the one that changes
// nothing: Block, or the only one. Return and Enter press the focused button or else the default,
// Escape the last (Block, or the only one). "_root.waiting" counts the alerts that wait for a
// place on the screen.
Movie {
    id: root
    width: 231; height: 233
    focus: true
    Keys.onReturnPressed: root.press(buttonRow.defaultIndex)
    Keys.onEnterPressed: root.press(buttonRow.defaultIndex)
    Keys.onEscapePressed: root.press(buttonRow.captions.length - 1)
    function press(index) { buttonRow.press(index) }
    variables: ({ "title": "", "message": "", "Left": "", "Right": "", "Middle": "", "waiting": "" })

    Clip { id: msg; name: "msg"; frames: 2 }
    Clip { id: sign; name: "sign"; frames: 5; frame: 2 }
    Clip { id: buttons; name: "NumberOfButtons"; frames: 3 }

    readonly property bool approval: buttons.frame === 1
    readonly property bool blocked: !approval && sign.frame === 0
    readonly property color kindColor: approval ? Theme.warning : blocked ? Theme.danger : Theme.accent
    // A message that starts with a line break (an entry's details) takes its first line as headline.
    readonly property var lines: String(movie.vars.message || "").replace(/^[\r\n]+/, "").split(/\r\n|\r|\n/)
    readonly property string headline: lines.length > 0 ? lines[0] : ""
    // A long path or key breaks after a "\" (an invisible break chance follows each) and at blanks,
    // not in the middle of a name.
    readonly property string details: lines.slice(1).filter(function (l) { return l.length > 0 }).join("\n")
                                      .replace(/\\/g, "\\\u200B")
    readonly property int waiting: parseInt(movie.vars.waiting) || 0
    // A message of one line has no change lines: it takes the whole text area.
    readonly property bool single: details.length === 0

    Rectangle { anchors.fill: parent; color: Theme.card; border.color: Theme.frameDark; radius: 6 }
    Rectangle {
        id: titleBar
        width: parent.width; height: 28; color: Theme.frameDark; radius: 6
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 6; color: Theme.frameDark }
        Label {
            x: 12; anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 24 - (waitingLabel.visible ? waitingLabel.implicitWidth + 6 : 0)
            text: movie.vars.title || ""
            elide: Text.ElideRight
            color: Theme.frameText; font.pixelSize: Theme.body; font.bold: true
        }
        Label {
            id: waitingLabel
            objectName: "waiting"
            anchors.right: parent.right; anchors.rightMargin: 10; anchors.verticalCenter: parent.verticalCenter
            visible: root.waiting > 0
            text: "+" + root.waiting + " waiting"
            color: Theme.frameText; font.pixelSize: Theme.small
        }
        MouseArea { anchors.fill: parent; onPressed: movie.fscommand(contract.command.PopupDrag, "") }
    }
    // The kind's colour down the left edge.
    Rectangle { x: 1; y: titleBar.height; width: 4; height: parent.height - titleBar.height - 6; color: root.kindColor }

    Sign {
        id: icon
        x: 14; y: 38; width: 28; height: 28; radius: 14
        kind: sign.frame
    }
    Label {
        id: head
        x: 50; y: 38
        width: parent.width - x - 10
        height: root.single ? root.height - y - 66 : 34
        text: root.headline
        wrapMode: Text.WordWrap
        maximumLineCount: root.single ? 8 : 2
        elide: Text.ElideRight
        verticalAlignment: root.single ? Text.AlignTop : Text.AlignVCenter
        color: root.blocked ? Theme.danger : Theme.text
        font.pixelSize: Theme.small; font.bold: !root.single
    }
    Rectangle { x: 14; y: 78; width: parent.width - 28; height: 1; color: Theme.line; visible: !root.single }
    Label {
        x: 14; y: 84
        width: parent.width - 28
        height: parent.height - y - 66
        text: root.details
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        elide: Text.ElideRight
        // A long path and key take a smaller type before their end is cut.
        fontSizeMode: Text.Fit; minimumPixelSize: 9
        color: Theme.text; font.pixelSize: Theme.small
        lineHeight: 1.1
    }
    Label {
        x: 14; anchors.bottom: parent.bottom; anchors.bottomMargin: 48
        text: "Manage alerts"
        color: Theme.accentDark; font.pixelSize: Theme.small; font.underline: true
        activeFocusOnTab: true
        Keys.onReturnPressed: movie.fscommand(contract.command.PopupManage, "")
        Keys.onSpacePressed: movie.fscommand(contract.command.PopupManage, "")
        FocusRing { inset: -2; radius: 3 }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: movie.fscommand(contract.command.PopupManage, "") }
    }
    PopupButtons {
        id: buttonRow
        anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 10
        frame: buttons.frame
        room: root.width - 20
        // Of Allow and Block, Block: the change is undone unless the user chooses to keep it.
        defaultIndex: root.approval ? 1 : 0
    }
}
