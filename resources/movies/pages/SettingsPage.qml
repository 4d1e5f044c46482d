import QtQuick
import "../ui"

PagePlaceholder {
    title: "Settings"
    summary: "Scan options, schedule, shields, logs and quarantine."
}
