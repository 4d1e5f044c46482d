import QtQuick

// The one to three buttons of a message box or an alert ("_root.NumberOfButtons" frames 0 to 2):
// one is the middle caption, two are left and right, three are all. A button sends its caption as
// the command; the default (`defaultIndex`, the first unless told) is filled and has the keyboard
// when the box opens. The buttons are fixed and only their captions change, so
// filling a box makes and lets go of no item: a handler that opens box after box would otherwise
// pile up the items it let go until it returns.
Row {
    id: row
    property int frame: 0
    // The width the buttons share when their captions would not fit side by side.
    property real room: 0
    property int defaultIndex: 0
    spacing: 8
    readonly property int count: frame + 1
    readonly property real widest: (room - spacing * (count - 1)) / count
    readonly property var captions: frame === 0 ? [movie.vars.Middle || ""]
             : frame === 1 ? [movie.vars.Left || "", movie.vars.Right || ""]
             : [movie.vars.Left || "", movie.vars.Middle || "", movie.vars.Right || ""]
    function press(index) {
        if (index >= 0 && index < captions.length) movie.fscommand(captions[index], "")
    }

    PushButton {
        id: first
        width: Math.min(implicitWidth, row.widest)
        label: row.captions[0]
        primary: row.defaultIndex === 0
        onClicked: movie.fscommand(label, "")
    }
    PushButton {
        id: second
        visible: row.count > 1
        width: Math.min(implicitWidth, row.widest)
        label: row.captions[1] || ""
        primary: row.defaultIndex === 1
        onClicked: movie.fscommand(label, "")
    }
    PushButton {
        id: third
        visible: row.count > 2
        width: Math.min(implicitWidth, row.widest)
        label: row.captions[2] || ""
        primary: row.defaultIndex === 2
        onClicked: movie.fscommand(label, "")
    }
    // The default button has the keyboard when the box opens.
    function takeKeyboard() { [first, second, third][Math.min(row.defaultIndex, row.count - 1)].focus = true }
    onDefaultIndexChanged: takeKeyboard()
    Component.onCompleted: takeKeyboard()
}
