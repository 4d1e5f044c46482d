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
    // The whole text: one that is longer than the box scrolls (the wheel, Up, Down, Page Up,
    // Page Down, Home, End), with a bar that shows where it stands.
    Flickable {
        id: textArea
        objectName: "messageText"
        x: icon.visible ? 66 : 16; y: body.textTop
        width: body.width - x - 14
        height: body.height - y - 44
        clip: true
        contentWidth: width; contentHeight: message.height
        interactive: message.implicitHeight > height
        boundsBehavior: Flickable.StopAtBounds
        function scroll(by) { contentY = Math.max(0, Math.min(contentHeight - height, contentY + by)) }
        Label {
            id: message
            width: textArea.width - (textArea.interactive ? 10 : 0)
            height: Math.max(implicitHeight, textArea.height)
            text: movie.vars.message
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            verticalAlignment: body.centerText && !textArea.interactive ? Text.AlignVCenter : Text.AlignTop
            horizontalAlignment: Text.AlignLeft
            color: Theme.text; font.pixelSize: Theme.body
        }
    }
    Rectangle {
        visible: textArea.interactive
        x: textArea.x + textArea.width - 4; y: textArea.y
        width: 4; height: textArea.height; radius: 2; color: Theme.line
        Rectangle {
            width: parent.width; radius: 2; color: Theme.muted
            y: textArea.visibleArea.yPosition * parent.height
            height: textArea.visibleArea.heightRatio * parent.height
        }
    }
    Keys.onUpPressed: textArea.scroll(-message.font.pixelSize)
    Keys.onDownPressed: textArea.scroll(message.font.pixelSize)
    Keys.onPressed: (event) => {
        const by = { [Qt.Key_PageUp]: -textArea.height, [Qt.Key_PageDown]: textArea.height,
                     [Qt.Key_Home]: -textArea.contentHeight, [Qt.Key_End]: textArea.contentHeight }[event.key]
        if (by === undefined) return
        textArea.scroll(by)
        event.accepted = true
    }
    PopupButtons {
        id: buttonRow
        anchors.right: parent.right; anchors.bottom: parent.bottom; anchors.margins: 10
        frame: body.buttonsClip.frame
        room: body.width - 20
    }
}
