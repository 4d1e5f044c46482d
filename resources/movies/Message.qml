import QtQuick
import Vantrell.Movie
import "ui"

// A message box: 335 x 140.
Movie {
    id: box
    width: 335; height: 140
    variables: ({ "title": "", "message": "", "Left": "", "Right": "", "Middle": "", "Default": "" })

    Clip { id: msg; name: "msg"; frames: 2 }
    Clip { id: sign; name: "sign"; frames: 5; frame: 1 }
    Clip { id: buttons; name: "NumberOfButtons"; frames: 3 }

    // The buttons shown, from the left.
    readonly property var captions: buttons.frame === 0 ? [movie.vars.Middle]
             : buttons.frame === 1 ? [movie.vars.Left, movie.vars.Right]
             : [movie.vars.Left, movie.vars.Middle, movie.vars.Right]
    readonly property int named: movie.vars.Default ? captions.indexOf(movie.vars.Default) : -1

    // The button "_root.Default" names (a question whose Yes cannot be undone names No); else of
    // three buttons (the quit dialog's End, Minimize and Cancel) the last, the one that changes
    // nothing; of one or two, the first.
    PopupBody {
        anchors.fill: parent; signClip: sign; msgClip: msg; buttonsClip: buttons
        defaultButton: box.named >= 0 ? box.named : buttons.frame === 2 ? 2 : 0
    }
}
