import QtQuick 2.12
import "../commonElements"
import "../js/CommonConstants.js" as CommonConstants

// "Select file" of the convert and merge windows: a blue button in the middle of the empty
// drop zone, an outlined one beside the main button once the list shows.
StyledButtonTextCenter {
    id: root

    property bool listShown: false
    property point centeredPosition
    property point movedPosition

    width: 160
    height: 28
    borderRadius: 16
    text: qsTr("Select file")
    fontFamily: "Verdana"
    fontSize: 13
    hoveredTextColor: CommonConstants.whiteTextColor
    pressedTextColor: CommonConstants.whiteTextColor
    hoveredBackgroundColor: CommonConstants.hoveredButtonColor
    pressedBackgroundColor: CommonConstants.pressedButtonColor
    state: listShown ? "movedDown" : "centered"
    states: [
        State {
            name: "centered"
            PropertyChanges {
                target: root
                x: centeredPosition.x
                y: centeredPosition.y
                defaultTextColor: CommonConstants.whiteTextColor
                disabledTextColor: CommonConstants.whiteTextColor
                defaultBackgroundColor: CommonConstants.normalButtonColor
                disabledBackgroundColor: "#b5d9ff"
                borderWidth: 0
            }
        },
        State {
            name: "movedDown"
            PropertyChanges {
                target: root
                x: movedPosition.x
                y: movedPosition.y
                defaultTextColor: CommonConstants.blackTextColor
                disabledTextColor: "#b5d9ff"
                defaultBackgroundColor: CommonConstants.dialogWindowColor
                disabledBackgroundColor: CommonConstants.dialogWindowColor
                borderColor: CommonConstants.borderColor
                borderColorHover: CommonConstants.hoveredButtonColor
                borderColorPressed: CommonConstants.pressedButtonColor
                borderWidth: root.enabled ? 2 : 0
            }
        }
    ]
}
