import QtQuick
import "../ui"

PagePlaceholder {
    title: "Privacy"
    summary: "Windows settings that send information about you."
}
