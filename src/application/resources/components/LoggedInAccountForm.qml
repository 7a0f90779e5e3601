import QtQuick 2.12
import QtQuick.Layouts 1.12
import QtQuick.Controls 2.12
import "elements"
import "commonElements"
import com.zarvel.qmlaccount 1.0

// The avatar's popup while signed in: who, the account page, signing out, the auto-sync switch
// and the storage used.
Popup {
    id: root
    objectName: "loggedInAccountForm"

    readonly property string fontFamily: "Verdana"
    readonly property string accountEmail: accountGuiController.accountEmail
    readonly property bool isAutoSynchronization: accountGuiController.isAutoSynchronization
    readonly property real storageLimitCapacity: accountGuiController.storageLimitCapacity
    readonly property real storageCapacity: accountGuiController.storageCapacity
    readonly property bool isStorageFull: accountGuiController.isStorageFull

    function roundToHundredths(value) { return Math.round(value * 100) / 100 }

    // A loader sizes only items: the popup takes the loader's width itself.
    width: parent ? parent.width : 296
    modal: true
    Overlay.modal: Rectangle { color: "transparent" }
    topPadding: 24
    bottomPadding: 24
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

        Rectangle {
            objectName: "avatar"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 80
            Layout.preferredHeight: 80
            radius: 40
            color: "#4088EA"
            Text {
                objectName: "avatarInitial"
                anchors.centerIn: parent
                text: root.accountEmail.length > 0 ? root.accountEmail.charAt(0).toUpperCase() : ""
                textFormat: Text.PlainText
                color: "#FFFFFF"
                font.family: "Roboto"
                font.pixelSize: 48
            }
        }
        Text {
            objectName: "accountEmailLabel"
            Layout.fillWidth: true
            Layout.topMargin: 16
            text: root.accountEmail
            textFormat: Text.PlainText
            font.family: root.fontFamily
            font.pixelSize: 12
            color: "#2D3033"
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        AccountFormDivider { Layout.topMargin: 8 }
        StyledButtonForSidebar {
            objectName: "myAccountEntry"
            Layout.fillWidth: true
            Layout.topMargin: 8
            Layout.preferredHeight: 32
            marginToIcon: 0
            marginFromIcon: 8
            iconWidth: 0
            iconHeight: 0
            text: qsTranslate("AccountForm", "My account")
            onClicked: {
                root.close()
                accountGuiController.openMyAccountLink()
            }
        }
        StyledButtonForSidebar {
            objectName: "logoutEntry"
            Layout.fillWidth: true
            Layout.preferredHeight: 32
            marginToIcon: 0
            marginFromIcon: 8
            iconWidth: 0
            iconHeight: 0
            text: qsTranslate("AccountForm", "Logout")
            onClicked: {
                root.close()
                accountGuiController.showAccountLogoutDialog()
            }
        }
        AccountFormDivider { Layout.topMargin: 8 }
        RowLayout {
            Layout.topMargin: 16
            spacing: 0
            Text {
                Layout.leftMargin: 8
                Layout.preferredHeight: 16
                text: qsTranslate("AccountForm", "Autosynchronization:")
                font.family: root.fontFamily
                font.pixelSize: 13
                color: "#2D3033"
            }
            TwoStateStyledButton {
                objectName: "autoSyncSwitch"
                Layout.leftMargin: 8
                Layout.preferredWidth: 32
                Layout.preferredHeight: 18
                iconWidth: 32
                iconHeight: 18
                firstStateResSource: "switcherOn"
                secondStateResSource: "switcherOff"
                isFirstState: root.isAutoSynchronization
                onClicked: accountGuiController.isAutoSynchronization = !root.isAutoSynchronization
            }
        }
        RowLayout {
            objectName: "autoSyncWarning"
            Layout.topMargin: 8
            Layout.fillWidth: true
            spacing: 0
            visible: !root.isAutoSynchronization
            Image {
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                Layout.leftMargin: 2
                Layout.rightMargin: 4
                fillMode: Image.PreserveAspectFit
                source: "qrc:/res/cloudAccountWarning.png"
            }
            Text {
                Layout.leftMargin: 8
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop | Qt.AlignLeft
                text: qsTranslate("AccountForm", "Turn on auto sync for document saving and sharing.")
                font.family: root.fontFamily
                font.pixelSize: 12
                color: "#DE3F3F"
                wrapMode: Text.WordWrap
            }
        }
        AccountFormDivider { Layout.topMargin: 12 }
        RowLayout {
            Layout.topMargin: 16
            spacing: 0
            Image {
                objectName: "storageWarningIcon"
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 2
                Layout.leftMargin: 2
                Layout.rightMargin: 4
                fillMode: Image.PreserveAspectFit
                source: "qrc:/res/cloudAccountWarning.png"
                visible: root.isStorageFull
            }
            Text {
                Layout.leftMargin: 8
                Layout.preferredHeight: 16
                text: qsTranslate("AccountForm", "Storage:")
                font.family: root.fontFamily
                font.pixelSize: 13
                color: "#2D3033"
            }
        }
        ProgressBar {
            id: storageBar
            objectName: "storageBar"
            Layout.topMargin: 12
            Layout.fillWidth: true
            Layout.preferredHeight: 6
            from: 0
            to: root.storageLimitCapacity
            value: root.storageCapacity
            background: Rectangle {
                implicitHeight: 6
                color: "#D6D6D9"
                radius: 4
            }
            contentItem: Item {
                implicitHeight: 6
                Rectangle {
                    objectName: "storageBarFill"
                    width: storageBar.visualPosition * parent.width
                    height: parent.height
                    radius: 4
                    color: root.isStorageFull ? "#F39826" : "#4088EA"
                }
            }
        }
        Text {
            objectName: "storageLabel"
            Layout.topMargin: 8
            Layout.leftMargin: 8
            Layout.preferredHeight: 14
            text: qsTranslate("AccountForm", "%1 Mb from %2 Gb used")
                      .arg(root.roundToHundredths(sizeConverterUtils.bytesToMb(root.storageCapacity)))
                      .arg(root.roundToHundredths(sizeConverterUtils.bytesToGb(root.storageLimitCapacity)))
            font.family: root.fontFamily
            font.pixelSize: 12
            color: "#84909A"
        }
        Text {
            objectName: "freeUpSpaceLabel"
            Layout.leftMargin: 8
            Layout.fillWidth: true
            visible: root.isStorageFull
            text: qsTranslate("AccountForm", "Free up space")
            font.family: root.fontFamily
            font.pixelSize: 12
            color: "#DE3F3F"
        }
    }
}
