import QtQuick

// Where a view longer than its place stands, in the look of the message box's text: a thin rail
// in the lines' colour with a thumb in the muted one, shown only when there is more to see. A
// press on the rail brings the thumb's middle under the pointer and a drag carries it along.
Rectangle {
    id: rail
    property Flickable flickable: null
    readonly property real room: flickable ? flickable.contentHeight - flickable.height : 0
    visible: flickable !== null && room > 1
    width: 4; radius: 2; color: Theme.line

    Rectangle {
        id: thumb
        width: parent.width; radius: 2; color: Theme.muted
        height: rail.flickable ? Math.min(rail.height, Math.max(16, rail.flickable.visibleArea.heightRatio * rail.height)) : 0
        y: rail.room > 0 ? Math.max(0, Math.min(1, (rail.flickable.contentY - rail.flickable.originY) / rail.room)) * (rail.height - height) : 0
    }
    MouseArea {
        anchors.fill: parent; anchors.leftMargin: -4; anchors.rightMargin: -2
        function follow(y) {
            const share = Math.max(0, Math.min(1, (y - thumb.height / 2) / Math.max(1, rail.height - thumb.height)))
            rail.flickable.contentY = rail.flickable.originY + share * rail.room
        }
        onPressed: (mouse) => follow(mouse.y)
        onPositionChanged: (mouse) => { if (pressed) follow(mouse.y) }
    }
}
