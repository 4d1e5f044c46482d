import QtQuick
import "../ui"

PagePlaceholder {
    title: "Alerts"
    summary: "The changes the shields stopped or allowed, and the lists of allowed and blocked items."
}
