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

    PopupBody { anchors.fill: parent; signClip: sign; msgClip: msg; buttonsClip: buttons }
}
