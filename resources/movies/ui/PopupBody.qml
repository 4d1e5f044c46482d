import QtQuick

// What a message box and an alert share: a title bar to drag by, the icon ("_root.sign"), the
// text ("_root.msg" frame 0 beside the icon, frame 1 alone) and one to three buttons
// ("_root.NumberOfButtons" frames 0 to 2). A button sends its caption as the command. The box
// has the keyboard: Tab goes from button to button, Return and Enter press the focused button or
// else the default, Escape the last (Cancel, No, Block, or the only one). Every box has one
// layout: its icon at the left, the text beside it read from the left.
Item {
    id: body
    property var signClip
    property var msgClip
    property var buttonsClip
    property int textTop: 34
    property bool centerText: true
    // The index of the default button.
    property alias defaultButton: buttonRow.defaultIndex

    focus: true
    Keys.onReturnPressed: body.press(buttonRow.shownDefault)
    Keys.onEnterPressed: body.press(buttonRow.shownDefault)
    Keys.onEscapePressed: body.press(buttonRow.captions.length - 1)
    function press(index) { buttonRow.press(index) }

    Rectangle { anchors.fill: parent; color: Theme.card; border.color: Theme.frameDark; radius: 6 }
    Rectangle {
        width: parent.width; height: 28; color: Theme.frameDark; radius: 6
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 6; color: Theme.frameDark }
        Label {
            x: 12; anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 24
            text: movie.vars.title
            elide: Text.ElideRight
            color: Theme.frameText; font.pixelSize: Theme.body; font.bold: true
        }
        MouseArea { anchors.fill: parent; onPressed: movie.fscommand(contract.command.PopupDrag, "") }
    }
    Sign {
        id: icon
        x: 14; y: body.textTop + 4
        kind: body.signClip.frame
        visible: body.msgClip.frame === 0
    }
    Label {
        x: icon.visible ? 66 : 16; y: body.textTop
        width: body.width - x - 14
        height: body.height - y - 44
        text: movie.vars.message
        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
        elide: Text.ElideRight
        verticalAlignment: body.centerText ? Text.AlignVCenter : Text.AlignTop
        horizontalAlignment: Text.AlignLeft
        color: Theme.text; font.pixelSize: Theme.body
    }
    PopupButtons {
        id: buttonRow
        anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 10
        frame: body.buttonsClip.frame
        room: body.width - 20
    }
}
