import QtQuick

// A row of tabs over a page's sections: the labels on one base line, the current one in bold and
// underlined in the accent colour. The page keeps which tab is current and acts on `picked`.
// What is left of the width after the labels is shared out evenly between them, up to a point: a
// few short labels stay together at the left, the first one always at the same inset. The strip
// is one stop of the keyboard: Left and Right pick the tab before or after the current one.
Item {
    objectName: "tabStrip"
    id: strip
    property var labels: []
    property int current: 0
    signal picked(int index)

    x: Theme.margin; y: Theme.tabTop
    width: parent ? parent.width - 2 * Theme.margin : 0
    implicitHeight: 28
    activeFocusOnTab: true
    Keys.onLeftPressed: if (current > 0) picked(current - 1)
    Keys.onRightPressed: if (current < labels.length - 1) picked(current + 1)

    // Labels are measured in bold, so that choosing a tab never moves the others.
    FontMetrics { id: metrics; font.family: Theme.font; font.pixelSize: Theme.small; font.bold: true }
    readonly property var widths: {
        var sizes = []
        var total = 0
        for (var i = 0; i < labels.length; ++i) {
            sizes.push(Math.ceil(metrics.advanceWidth(String(labels[i]))))
            total += sizes[i]
        }
        if (sizes.length === 0) return sizes
        // Too many labels for the width: each gives up its share, and long ones are cut short.
        var room = width - total
        var share = Math.min(room / sizes.length, 48)
        for (var j = 0; j < sizes.length; ++j)
            sizes[j] = room >= 0 ? sizes[j] + share : Math.max(16, sizes[j] * width / total)
        return sizes
    }

    Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Theme.line }

    Row {
        height: parent.height
        Repeater {
            model: strip.labels
            delegate: Item {
                id: tab
                readonly property bool isCurrent: index === strip.current
                width: strip.widths[index] !== undefined ? strip.widths[index] : 0
                height: strip.height
                // Every strip starts its first label at the same inset; the room left over goes
                // after each label.
                readonly property real inset: Math.max(2, Math.min(8, (width - caption.implicitWidth) / 2))
                Label {
                    id: caption
                    x: tab.inset
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.verticalCenterOffset: -1
                    width: Math.min(implicitWidth, tab.width - 2 * tab.inset)
                    elide: Text.ElideRight
                    text: modelData
                    color: tab.isCurrent || area.containsMouse ? Theme.text : Theme.muted
                    font.pixelSize: Theme.small; font.bold: tab.isCurrent
                }
                Rectangle {
                    visible: tab.isCurrent
                    anchors.bottom: parent.bottom; anchors.horizontalCenter: caption.horizontalCenter
                    width: Math.min(tab.width, caption.width + 12); height: 3; radius: 1
                    color: Theme.accent
                }
                FocusRing { anchors.fill: caption; anchors.margins: -3; radius: 3; visible: strip.activeFocus && tab.isCurrent && movie.keyboardInUse }
                MouseArea { id: area; anchors.fill: parent; hoverEnabled: true; onPressed: strip.forceActiveFocus(); onClicked: strip.picked(index) }
            }
        }
    }
}
