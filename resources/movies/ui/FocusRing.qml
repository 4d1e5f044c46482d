import QtQuick

// The ring around the control that has the keyboard: a control puts one inside itself. It shows
// while the keyboard is in use: after a click the control keeps the keyboard without a ring.
Rectangle {
    objectName: "focusRing"
    property real inset: -3
    anchors.fill: parent
    anchors.margins: inset
    visible: parent.activeFocus && movie.keyboardInUse
    color: "transparent"
    border.color: Theme.focus
    border.width: 2
    radius: 5
}
