import QtQuick
import Vantrell.Movie
import "ui"

// A shield alert: 231 x 233, rising from the bottom right corner.
Movie {
    width: 231; height: 233
    variables: ({ "title": "", "message": "", "Left": "", "Right": "", "Middle": "" })

    Clip { id: msg; name: "msg"; frames: 2 }
    Clip { id: sign; name: "sign"; frames: 5; frame: 2 }
    Clip { id: buttons; name: "NumberOfButtons"; frames: 3 }

    PopupBody {
        anchors.fill: parent
        signClip: sign; msgClip: msg; buttonsClip: buttons
        textTop: 40
        centerText: false
    }
    Text {
        x: 14; anchors.bottom: parent.bottom; anchors.bottomMargin: 50
        text: "Manage alerts"
        color: Theme.accentDark; font.family: Theme.font; font.pixelSize: Theme.small; font.underline: true
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: movie.fscommand("IDC_FS_MANAGE", "") }
    }
}
