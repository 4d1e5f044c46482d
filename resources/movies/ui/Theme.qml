pragma Singleton
import QtQuick

// One look for every movie: a deep navy frame, a light work area, one teal accent.
QtObject {
    readonly property color frame: "#17324d"
    readonly property color frameDark: "#0f2236"
    readonly property color frameText: "#e8f0f7"
    readonly property color frameMuted: "#9fb4c8"
    readonly property color work: "#f4f7fa"
    readonly property color card: "#ffffff"
    readonly property color line: "#d7e0e8"
    readonly property color text: "#1d2b38"
    readonly property color muted: "#5e6f7f"
    readonly property color accent: "#13a89e"
    readonly property color accentDark: "#0e8178"
    readonly property color warning: "#e0a21b"
    readonly property color danger: "#d2473b"
    readonly property color info: "#2f7fd1"
    // A chosen row: a pale tint of the accent, its text stays dark.
    readonly property color selection: "#d3ebe8"
    // The ring around the control that has the keyboard.
    readonly property color focus: "#2f7fd1"
    readonly property string font: "DejaVu Sans"
    readonly property int small: 11
    readonly property int body: 12
    readonly property int heading: 16
    readonly property int title: 20

    // Where every page puts its parts: title, tab strip, work area and button row.
    readonly property int margin: 20
    readonly property int titleTop: 14
    readonly property int tabTop: 54
    readonly property int buttonHeight: 28
    readonly property int box: 16
}
