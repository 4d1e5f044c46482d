import QtQuick
import "../ui"

PagePlaceholder {
    title: "System tools"
    summary: "Programs that start with Windows, browser add-ons and other places to review."
}
