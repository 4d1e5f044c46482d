import QtQuick

// A page's title with the accent rule under it, at the same place on every page.
Item {
    objectName: "pageTitle"
    property string text
    x: Theme.margin; y: Theme.titleTop
    width: caption.implicitWidth; height: 33
    Label {
        id: caption
        text: parent.text
        color: Theme.text; font.pixelSize: Theme.title; font.bold: true
    }
    Rectangle { y: 30; width: 48; height: 3; color: Theme.accent }
}
