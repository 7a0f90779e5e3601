import QtQuick 2.12
import QtQuick.Window 2.12
import "js/CommonConstants.js" as CommonConstants
import "commonElements"

// An error box: icon, message and OK. Shown, application-modal, as soon as it is created.
ActiveDialogWindow {
    id: root

    property string descriptionText: ""
    property int dialogType: CommonConstants.dialogType.Small
    readonly property string fontFamily: "Verdana"
    readonly property int descriptionWidth: description.width
    readonly property int descriptionFontPixelSize: 13

    readonly property bool isSmall: dialogType === CommonConstants.dialogType.Small

    title: " "
    width: 502
    // A large box grows with its text (a list of files that could not be opened).
    height: isSmall ? 140 : Math.max(158, description.y + description.height + 68)
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    modality: Qt.ApplicationModal
    visible: true

    Rectangle {
        objectName: "keys"
        anchors.fill: parent
        color: CommonConstants.dialogWindowColor
        focus: true
        // Return, Enter and Space press OK; Escape closes too.
        Keys.onReturnPressed: root.close()
        Keys.onEnterPressed: root.close()
        Keys.onSpacePressed: root.close()
        Keys.onEscapePressed: root.close()

        Image {
            x: 28
            y: 28
            cache: true
            source: "qrc:/Icons/red_exclamation.png"
        }

        Text {
            id: description
            objectName: "description"
            anchors.left: parent.left
            anchors.leftMargin: 100
            anchors.right: parent.right
            anchors.rightMargin: 32
            anchors.top: parent.top
            anchors.topMargin: dialogType === CommonConstants.dialogType.Large ? 32
                             : dialogType === CommonConstants.dialogType.ConvertDialog ? 22 : 36
            // Callers escape outside text; only fixed markup such as <br> is interpreted.
            textFormat: Text.StyledText
            text: root.descriptionText
            font.family: root.fontFamily
            font.pixelSize: root.descriptionFontPixelSize
            color: CommonConstants.blackTextColor
            lineHeight: 1.4
            wrapMode: Text.WordWrap
        }

        Row {
            anchors.right: parent.right
            anchors.rightMargin: 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 20
            spacing: 12
            layoutDirection: Qt.platform.os === "osx" ? Qt.RightToLeft : Qt.LeftToRight

            StyledButton {
                objectName: "okButton"
                width: 108
                height: 28
                text: qsTranslate("ErrorDialog", "OK")
                fontFamily: "Verdana"
                fontSize: 13
                isTextStretchToButton: true
                defaultTextColor: CommonConstants.whiteTextColor
                hoveredTextColor: CommonConstants.whiteTextColor
                pressedTextColor: CommonConstants.whiteTextColor
                defaultBackgroundColor: CommonConstants.normalButtonColor
                hoveredBackgroundColor: CommonConstants.hoveredButtonColor
                pressedBackgroundColor: CommonConstants.pressedButtonColor
                borderWidth: 2
                borderRadius: 14
                borderColor: CommonConstants.borderColor
                borderColorHover: CommonConstants.hoveredButtonColor
                borderColorPressed: CommonConstants.pressedButtonColor
                onClicked: root.close()
            }
        }
    }
}
