import QtQuick

// A command button; `primary` draws it in the accent colour. A click, or Return, Enter or Space
// while it has the keyboard, presses it; a click also gives it the keyboard. A button that is not
// enabled is dimmed and ignores both.
Rectangle {
    id: button
    property string label
    property bool primary: false
    signal clicked()

    implicitWidth: Math.max(84, caption.implicitWidth + 28)
    implicitHeight: Theme.buttonHeight
    radius: 4
    opacity: enabled ? 1 : 0.45
    activeFocusOnTab: enabled
    color: primary ? (area.pressed ? Theme.accentDark : Theme.accent) : (area.pressed ? Theme.line : Theme.card)
    border.color: primary ? Theme.accentDark : Theme.line

    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()

    Label {
        id: caption
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 8)
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        text: button.label
        color: button.primary ? "white" : Theme.text
        font.pixelSize: Theme.body; font.bold: button.primary
    }
    FocusRing {}
    MouseArea { id: area; anchors.fill: parent; onPressed: button.forceActiveFocus(); onClicked: button.clicked() }
}
