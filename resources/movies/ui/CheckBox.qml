import QtQuick

// The one check box of every page: a box with a tick, or a round mark when `radio` is set, its
// label and an optional note under it. A click or Space toggles a box and picks a radio button,
// then sends `toggled`; a page that keeps the state itself sets `autoToggle` off and answers
// `toggled`.
Item {
    id: check
    property string label
    property string note
    property bool checked
    property bool radio: false
    property bool available: true
    property bool bold: false
    property bool autoToggle: true
    signal toggled()

    implicitWidth: Theme.box + 8 + Math.max(caption.implicitWidth, noteText.visible ? noteText.implicitWidth : 0) + 4
    implicitHeight: note !== "" ? 36 : 22
    width: implicitWidth; height: implicitHeight
    opacity: available ? 1 : 0.5
    activeFocusOnTab: available

    function press() {
        if (!available) return
        if (autoToggle) {
            if (radio && checked) return
            checked = !checked
        }
        toggled()
    }
    Keys.onSpacePressed: press()

    Rectangle {
        id: mark
        y: 3; width: Theme.box; height: Theme.box
        radius: check.radio ? Theme.box / 2 : 3
        color: check.checked && !check.radio ? Theme.accent : Theme.card
        border.color: check.checked ? Theme.accentDark : Theme.muted
        Label {
            anchors.centerIn: parent
            visible: check.checked && !check.radio
            text: "\u2713"; color: "white"; font.pixelSize: 12; font.bold: true
        }
        Rectangle {
            anchors.centerIn: parent
            visible: check.checked && check.radio
            width: 8; height: 8; radius: 4; color: Theme.accent
        }
    }
    Label {
        id: caption
        x: Theme.box + 8; y: 3
        width: Math.min(implicitWidth, check.width - x)
        elide: Text.ElideRight
        text: check.label
        color: Theme.text; font.pixelSize: Theme.body; font.bold: check.bold
    }
    Label {
        id: noteText
        x: Theme.box + 8; y: 19
        width: Math.min(implicitWidth, check.width - x)
        elide: Text.ElideRight
        text: check.note; visible: check.note !== ""
        color: Theme.muted; font.pixelSize: Theme.small
    }
    FocusRing { inset: -2 }
    MouseArea { anchors.fill: parent; enabled: check.available; onPressed: check.forceActiveFocus(); onClicked: check.press() }
}
