import QtQuick
import Vantrell.Movie
import "ui"

// A message box: 335 x 140.
Movie {
    width: 335; height: 140
    variables: ({ "title": "", "message": "", "Left": "", "Right": "", "Middle": "" })

    Clip { id: msg; name: "msg"; frames: 2 }
    Clip { id: sign; name: "sign"; frames: 5; frame: 1 }
    Clip { id: buttons; name: "NumberOfButtons"; frames: 3 }

    // Of three buttons (the quit dialog's End, Minimize and Cancel) the default is the last, the
    // one that changes nothing; of one or two, the first.
    PopupBody {
        anchors.fill: parent; signClip: sign; msgClip: msg; buttonsClip: buttons
        defaultButton: buttons.frame === 2 ? 2 : 0
    }
}
