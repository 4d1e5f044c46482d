import QtQuick

// A number field of a time or a date (hour, minute, day): two digits always, typed digits within
// `low` to `high`, Up and Down or the - and + buttons step through the range.
Row {
    id: field
    property string label
    property int value
    property int low: 0
    property int high: 59
    spacing: 4
    // The field shows the value unless the user is typing in it.
    onValueChanged: if (!input.activeFocus) input.text = pad(value)
    Component.onCompleted: input.text = pad(value)

    function pad(n) { return n < 10 ? "0" + n : String(n) }
    function step(by) {
        var next = value + by
        value = next < low ? high : next > high ? low : next
        input.text = pad(value)
    }
    // A typed number takes effect when it lies in the range; anything else goes back to the value.
    function take() {
        var n = parseInt(input.text, 10)
        if (!isNaN(n) && n >= low && n <= high) value = n
        input.text = pad(value)
    }

    Label { width: 62; y: 5; text: field.label; color: Theme.muted; font.pixelSize: Theme.body }
    Rectangle {
        width: 22; height: 24; radius: 3; color: minus.pressed ? Theme.line : Theme.card; border.color: Theme.line
        Label { anchors.centerIn: parent; text: "\u2212"; color: Theme.text; font.pixelSize: Theme.body }
        MouseArea { id: minus; anchors.fill: parent; onClicked: field.step(-1) }
    }
    Rectangle {
        width: 38; height: 24; radius: 3; color: Theme.card; border.color: Theme.line
        TextInput {
            id: input
            objectName: "timeInput"
            anchors.fill: parent
            horizontalAlignment: TextInput.AlignHCenter; verticalAlignment: TextInput.AlignVCenter
            maximumLength: 2
            validator: RegularExpressionValidator { regularExpression: /[0-9]{0,2}/ }
            activeFocusOnTab: true
            selectByMouse: true
            color: Theme.text; selectionColor: Theme.selection; selectedTextColor: Theme.text
            font.family: Theme.font; font.pixelSize: Theme.body; font.bold: true
            onActiveFocusChanged: if (activeFocus) selectAll(); else field.take()
            // Two digits are a whole entry, taken at once; one digit is taken when the field is
            // left or Return is pressed. The next digit starts over.
            onTextEdited: if (text.length === 2) { field.take(); selectAll() }
            onAccepted: field.take()
            Keys.onUpPressed: field.step(1)
            Keys.onDownPressed: field.step(-1)
            FocusRing { inset: 0; radius: 3 }
        }
    }
    Rectangle {
        width: 22; height: 24; radius: 3; color: plus.pressed ? Theme.line : Theme.card; border.color: Theme.line
        Label { anchors.centerIn: parent; text: "+"; color: Theme.text; font.pixelSize: Theme.body }
        MouseArea { id: plus; anchors.fill: parent; onClicked: field.step(1) }
    }
}
