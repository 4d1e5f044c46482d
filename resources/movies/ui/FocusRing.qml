import QtQuick

// The ring around the control that has the keyboard: a control puts one inside itself.
Rectangle {
    objectName: "focusRing"
    property real inset: -3
    anchors.fill: parent
    anchors.margins: inset
    visible: parent.activeFocus
    color: "transparent"
    border.color: Theme.focus
    border.width: 2
    radius: 5
}
