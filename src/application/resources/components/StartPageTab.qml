import QtQuick 2.12
import "qrc:/startPage"

// The start page as its tab shows it. Loaded by its URL, so that a tab that never shows it never
// loads the start page's QML.
Rectangle {
    color: "#f8f8f8"

    StartPage {
        objectName: "StartPage"
        anchors.fill: parent
    }
}
