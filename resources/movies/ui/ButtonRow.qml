import QtQuick

// A page's commands, right-aligned along the bottom edge; the default command goes last, at the
// right end.
Row {
    objectName: "buttonRow"
    property real sideMargin: Theme.margin
    property real baseMargin: 16
    anchors.right: parent.right; anchors.rightMargin: sideMargin
    anchors.bottom: parent.bottom; anchors.bottomMargin: baseMargin
    spacing: 8
    layoutDirection: Qt.LeftToRight
}
