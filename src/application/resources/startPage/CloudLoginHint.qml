import QtQuick 2.12
import com.zarvel.qmlaccount 1.0

// Shown in the cloud mode while the user is logged out; created only when the account
// services exist, as it is the one user of their module (kept out of the components folder,
// whose files all load without those services).
Flickable {
    id: root
    height: row.height
    contentWidth: row.width
    contentHeight: height
    clip: true
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds

    Row {
        id: row
        spacing: 8
        Image {
            anchors.verticalCenter: parent.verticalCenter
            source: "qrc:/res/cloudAccountWarning.png"
        }
        Text {
            id: hint
            objectName: "cloudLoginHint"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.StyledText
            font.family: "Verdana"
            font.pixelSize: 13
            font.bold: true
            color: "#DE3F3F"
            linkColor: "#DE3F3F"
            text: qsTranslate("RecentFilesArea",
                              "<a href=\"login\">Log in</a> or <a href=\"signup\">sign up</a> to take full advantage of Folvane")
            onLinkActivated: root.open(link)
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.NoButton
                cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
            }
        }
    }

    function open(link) {
        accountGuiController.showAccountLoginDialog(link === "signup" ? AccountGuiController.Registration
                                                                       : AccountGuiController.Login)
    }
}
