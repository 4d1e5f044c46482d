import QtQuick

// A command button; `primary` draws it in the accent colour.
Rectangle {
    id: button
    property string label
    property bool primary: false
    signal clicked()

    implicitWidth: Math.max(84, caption.implicitWidth + 28)
    implicitHeight: 28
    radius: 4
    color: primary ? (area.pressed ? Theme.accentDark : Theme.accent) : (area.pressed ? Theme.line : Theme.card)
    border.color: primary ? Theme.accentDark : Theme.line
    // A disabled button takes no click and shows it.
    opacity: enabled ? 1 : 0.45

    Text {
        textFormat: Text.PlainText
        id: caption
        anchors.centerIn: parent
        width: Math.min(implicitWidth, button.width - 8)
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        text: button.label
        color: button.primary ? "white" : Theme.text
        font.family: Theme.font; font.pixelSize: Theme.body; font.bold: button.primary
    }
    MouseArea { id: area; anchors.fill: parent; onClicked: button.clicked() }
}
