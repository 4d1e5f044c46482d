import QtQuick

// The window's own title bar: drag area, title, minimise and close.
Rectangle {
    id: bar
    property string title: "Vantrell"
    property bool showMinimize: true
    signal dragStarted()
    signal minimizeClicked()
    signal closeClicked()

    height: 36
    color: Theme.frameDark

    MouseArea {
        anchors.fill: parent
        onPressed: bar.dragStarted()
    }
    Rectangle {
        id: logo
        x: 12; anchors.verticalCenter: parent.verticalCenter
        width: 18; height: 18; radius: 9
        color: Theme.accent
        Rectangle { anchors.centerIn: parent; width: 8; height: 8; radius: 4; color: Theme.frameDark }
    }
    Label {
        anchors.left: logo.right; anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        color: Theme.frameText
        font.pixelSize: 13; font.bold: true
    }
    Row {
        anchors.right: parent.right; anchors.top: parent.top; anchors.bottom: parent.bottom
        Repeater {
            model: bar.showMinimize ? ["min", "close"] : ["close"]
            Rectangle {
                width: 40; height: bar.height
                color: area.containsMouse ? (modelData === "close" ? Theme.danger : Theme.frame) : "transparent"
                Label {
                    anchors.centerIn: parent
                    text: modelData === "close" ? "\u2715" : "\u2013"
                    color: Theme.frameText
                    font.pixelSize: 14
                }
                MouseArea {
                    id: area
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: modelData === "close" ? bar.closeClicked() : bar.minimizeClicked()
                }
            }
        }
    }
}
