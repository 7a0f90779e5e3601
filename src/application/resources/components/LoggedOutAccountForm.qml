import QtQuick 2.12
import QtQuick.Layouts 1.12
import QtQuick.Controls 2.12
import "elements"
import "commonElements"
import com.zarvel.qmlaccount 1.0

// The avatar's popup while signed out: an invitation and the two ways in.
Popup {
    id: root
    objectName: "loggedOutAccountForm"

    readonly property string fontFamily: "Verdana"

    // A loader sizes only items: the popup takes the loader's width itself.
    width: parent ? parent.width : 296
    modal: true
    Overlay.modal: Rectangle { color: "transparent" }
    topPadding: 24
    bottomPadding: 16
    leftPadding: 16
    rightPadding: 16
    contentHeight: column.implicitHeight

    background: Item {
        OpenGLDropShadow {
            anchors.fill: backgroundRectangle
            source: backgroundRectangle
            transparentBorder: true
            color: Qt.rgba(0, 0, 0, 0.25)
            radius: 4
            samples: 8
            verticalOffset: 2
        }
        Rectangle {
            id: backgroundRectangle
            anchors.fill: parent
            color: "#FBFCFF"
            radius: 6
            border.width: 1
            border.color: "#E7EBED"
        }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 0

        Image {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 80
            Layout.preferredHeight: 80
            fillMode: Image.PreserveAspectFit
            source: "qrc:/res/cloudAccountBigAvatar.png"
        }
        Text {
            objectName: "inviteLabel"
            Layout.fillWidth: true
            Layout.topMargin: 16
            text: qsTranslate("AccountForm", "Log in or register to use all the features of Folvane.")
            font.family: root.fontFamily
            font.pixelSize: 12
            color: "#2D3033"
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.topMargin: 16
            Layout.preferredHeight: 1
            color: "#39434C"
            opacity: 0.1
        }
        StyledButtonForSidebar {
            objectName: "loginEntry"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.preferredHeight: 32
            marginToIcon: 0
            marginFromIcon: 8
            iconWidth: 0
            iconHeight: 0
            text: qsTranslate("AccountForm", "Login")
            onClicked: {
                root.close()
                accountGuiController.showAccountLoginDialog(AccountGuiController.Login)
            }
        }
        StyledButtonForSidebar {
            objectName: "registrationEntry"
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            marginToIcon: 0
            marginFromIcon: 8
            iconWidth: 0
            iconHeight: 0
            text: qsTranslate("AccountForm", "Registration")
            onClicked: {
                root.close()
                accountGuiController.showAccountLoginDialog(AccountGuiController.Registration)
            }
        }
    }
}
