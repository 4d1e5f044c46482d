import QtQuick
import "../ui"

PagePlaceholder {
    title: "About Vantrell"
    summary: "Version and credits."
}
