import QtQuick

// A page whose content comes later: its title and what it will hold.
Item {
    property string title
    property string summary
    Column {
        x: 28; y: 24; spacing: 8
        width: parent.width - 56
        Text { textFormat: Text.PlainText; text: title; color: Theme.text; font.family: Theme.font; font.pixelSize: Theme.title; font.bold: true }
        Rectangle { width: 48; height: 3; color: Theme.accent }
        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: summary
            wrapMode: Text.WordWrap
            color: Theme.muted
            font.family: Theme.font; font.pixelSize: Theme.body
        }
    }
}
