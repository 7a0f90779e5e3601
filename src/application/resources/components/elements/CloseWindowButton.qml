import QtQuick 2.12
import "../commonElements"

// The close cross in the top right corner of the product's frameless windows.
StyledButton {
    anchors.top: parent.top
    anchors.topMargin: 6
    anchors.right: parent.right
    anchors.rightMargin: 6
    width: 20
    height: 20
    iconWidth: 20
    iconHeight: 20
    resSource: "closeWindowButton"
}
