import QtQuick
import "../ui"

PagePlaceholder {
    title: "Scan results"
    summary: "What the last scan found, and what to do with each item."
}
