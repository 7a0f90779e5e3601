import QtQuick 2.12
import "../commonElements"
import "../js/CommonConstants.js" as CommonConstants

// An icon button of the main toolbar.
StyledButton {
    width: CommonConstants.toolbarButtonWidth
    height: CommonConstants.toolbarButtonHeight
    iconWidth: CommonConstants.toolbarIconWidth
    iconHeight: CommonConstants.toolbarIconHeight
}
