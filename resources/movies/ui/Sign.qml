import QtQuick

// The icon of a message: 1 information, 2 warning, 3 error, 4 question, 0 none.
Rectangle {
    id: sign
    property int kind: 1
    width: 40; height: 40; radius: 20
    visible: kind > 0
    color: kind === 2 ? Theme.warning : kind === 3 ? Theme.danger : kind === 4 ? Theme.accent : Theme.info
    Text {
        anchors.centerIn: parent
        text: sign.kind === 2 ? "!" : sign.kind === 3 ? "\u2715" : sign.kind === 4 ? "?" : "i"
        color: "white"
        font.family: Theme.font; font.pixelSize: 22; font.bold: true
    }
}
