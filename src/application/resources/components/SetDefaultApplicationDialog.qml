import QtQuick 2.12
import QtQuick.Window 2.12
import QtQuick.Controls 1.6
import QtQuick.Controls.Styles 1.4
import "commonElements"
import "js/CommonConstants.js" as CommonConstants

// Offers to make the program the default application for PDF files.
ActiveDialogWindow {
    id: root

    property var yesHandler: function() { root.close() }
    property var hideHandler: function(hide) { root.close() }

    title: " "
    width: 560
    // The check box and the buttons keep 20 px below the message, the window 24 px below them.
    height: buttons.y + buttons.height + 24
    minimumWidth: width
    maximumWidth: width
    minimumHeight: height
    maximumHeight: height
    flags: Qt.Dialog | Qt.WindowTitleHint | Qt.WindowCloseButtonHint
    modality: Qt.ApplicationModal
    color: "white"
    visible: true
    onClosing: root.destroy()

    function answerYes() {
        yesHandler()
        close()
    }
    // Inline components do not see the file's script imports: the colours are spelled out.

    // Return and Enter answer Yes, Escape No, also with the focus on the check box.
    Item {
        anchors.fill: parent
        focus: true
        Keys.onReturnPressed: root.answerYes()
        Keys.onEnterPressed: root.answerYes()
        Keys.onEscapePressed: root.close()

        Text {
            id: message
            objectName: "defaultAppMessage"
            x: 28
            y: 32
            textFormat: Text.PlainText
            font.family: "Verdana"
            font.pixelSize: 12
            color: CommonConstants.blackTextColor
            text: qsTranslate("SetDefaultApplicationDialog",
                              "%1 is not currently configured to be\nthe default application for PDF files.\n\nWould you like to make PDF files open with %1?")
                  .arg(customizationManager.getProductNameWithOrgVersioned())
        }

        CheckBox {
            id: dontShow
            objectName: "defaultAppDontShowCheckBox"
            x: 28
            anchors.verticalCenter: buttons.verticalCenter
            text: qsTranslate("SetDefaultApplicationDialog", "Do not show this message again.")
            checked: false
            onCheckedChanged: root.hideHandler(checked)
            style: CheckBoxStyle {
                spacing: 12
                indicator: Image {
                    width: 18
                    height: 18
                    source: "qrc:/CheckBox/" + (control.checked ? "checked_" : "border_")
                            + (control.hovered ? "hover" : control.pressed ? "pressed" : "normal") + ".png"
                }
                label: Text {
                    text: control.text
                    textFormat: Text.PlainText
                    font.family: "Verdana"
                    font.pixelSize: 12
                    color: CommonConstants.blackTextColor
                }
            }
        }

        Row {
            id: buttons
            x: 312
            y: message.y + message.height + 20
            spacing: 12
            layoutDirection: Qt.platform.os === "osx" ? Qt.RightToLeft : Qt.LeftToRight
            DefaultApplicationDialogButton {
                objectName: "defaultAppYesButton"
                text: qsTranslate("SetDefaultApplicationDialog", "Yes")
                defaultTextColor: "white"
                defaultBackgroundColor: CommonConstants.normalButtonColor
                onClicked: root.answerYes()
            }
            DefaultApplicationDialogButton {
                objectName: "defaultAppNoButton"
                text: qsTranslate("SetDefaultApplicationDialog", "No")
                defaultTextColor: CommonConstants.blackTextColor
                defaultBackgroundColor: CommonConstants.normalWhiteButtonColor
                onClicked: root.close()
            }
        }
    }
}
