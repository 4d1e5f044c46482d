import QtQuick

// One entry of the navigation column.
Rectangle {
    id: button
    property string label
    property string glyph
    property bool current: false
    signal clicked()

    width: parent ? parent.width : 150
    height: 40
    activeFocusOnTab: true
    Keys.onReturnPressed: button.clicked()
    Keys.onEnterPressed: button.clicked()
    Keys.onSpacePressed: button.clicked()
    opacity: enabled || current ? 1 : 0.5
    color: current ? Theme.frameDark : (area.containsMouse ? Qt.lighter(Theme.frame, 1.15) : "transparent")

    Rectangle { visible: button.current; width: 4; height: parent.height; color: Theme.accent }
    Label {
        x: 18; anchors.verticalCenter: parent.verticalCenter
        text: button.glyph
        color: button.current ? Theme.accent : Theme.frameMuted
        font.pixelSize: 14
    }
    Label {
        x: 42; anchors.verticalCenter: parent.verticalCenter
        text: button.label
        color: button.current ? "white" : Theme.frameText
        font.pixelSize: Theme.body; font.bold: button.current
    }
    FocusRing { inset: 2; radius: 3; border.color: Theme.frameText }
    MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onPressed: button.forceActiveFocus(); onClicked: button.clicked() }
}
