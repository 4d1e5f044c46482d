import QtQuick

// The one text of the movies: always plain (a name from outside never shows as markup), always in
// the product's font; each use sets its size and colour.
Text {
    textFormat: Text.PlainText
    font.family: Theme.font
}
