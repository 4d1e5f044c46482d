import QtQuick
import "../ui"

PagePlaceholder {
    title: "Scan"
    summary: "Choose a quick, deep or custom scan of this computer."
}
