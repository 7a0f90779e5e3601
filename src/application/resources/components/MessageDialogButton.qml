import QtQuick 2.12
import "js/CommonConstants.js" as CommonConstants
import "commonElements"

// A button of the message dialog: light with a blue border; OK overrides the colours.
StyledButton {
    width: 108
    height: 28
    fontFamily: "Verdana"
    fontSize: 12
    borderRadius: 14
    borderWidth: 2
    defaultTextColor: CommonConstants.blackTextColor
    hoveredTextColor: CommonConstants.whiteTextColor
    pressedTextColor: CommonConstants.whiteTextColor
    defaultBackgroundColor: CommonConstants.dialogWindowColor
    hoveredBackgroundColor: CommonConstants.hoveredButtonColor
    pressedBackgroundColor: CommonConstants.pressedButtonColor
    borderColor: CommonConstants.borderColor
    borderColorHover: CommonConstants.hoveredButtonColor
    borderColorPressed: CommonConstants.pressedButtonColor
}
