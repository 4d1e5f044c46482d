import QtQuick

// The icon of a message: 0 warning, 1 and 2 information, 3 question, 4 error.
Rectangle {
    id: sign
    property int kind: 1
    width: 40; height: 40; radius: 20
    color: kind === 0 ? Theme.warning : kind === 3 ? Theme.accent : kind === 4 ? Theme.danger : Theme.info
    Label {
        anchors.centerIn: parent
        text: sign.kind === 0 ? "!" : sign.kind === 3 ? "?" : sign.kind === 4 ? "\u2715" : "i"
        color: "white"
        font.pixelSize: 22; font.bold: true
    }
}
