import QtQuick 2.12
import QtQuick.Controls 2.12 as C2
import "elements"
import "js/CommonConstants.js" as CommonConstants

// The start page's left side: the document lists and the tools.
Item {
    id: root

    property int filesModeState: CommonConstants.filesModeStates.Recent

    signal openFile()
    signal createDocument()
    signal edit()
    signal annotate()
    signal convert()
    signal merge()
    signal openFsp()

    component SectionLabel: Text {
        topPadding: 22
        bottomPadding: 16
        leftPadding: 10
        textFormat: Text.PlainText
        font.family: "Verdana"
        font.pixelSize: 13
        font.bold: true
        color: "#2D3033"
    }
    component Separator: Item {
        width: 216
        height: 25
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: 1
            color: "#E5E9EB"
        }
    }
    component SidebarButton: StyledButtonForSidebar {
        width: 216
        height: 32
    }

    Flickable {
        id: flickable
        objectName: "featureSidebarColumn"
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        contentHeight: column.height
        clip: true
        interactive: false
        boundsBehavior: Flickable.StopAtBounds

        C2.ScrollBar.vertical: C2.ScrollBar {
            id: bar
            width: 12
            padding: 3
            stepSize: 0.025
            visible: area.containsMouse && size < 1
            contentItem: Rectangle { radius: 3; color: bar.hovered ? "#B7B8B9" : "#DBDDE1" }
        }

        MouseArea {
            id: area
            width: flickable.width
            height: Math.max(flickable.height, column.height)
            hoverEnabled: true
            onClicked: focusArea.forceActiveFocus()
            onWheel: {
                if (bar.size < 1)
                    wheel.angleDelta.y < 0 ? bar.increase() : bar.decrease()
                wheel.accepted = true
            }
        }

        Column {
            id: column
            SectionLabel { text: qsTranslate("StartPage", "Documents") }
            SidebarButton {
                objectName: "featureSidebarRecentFilesButton"
                text: qsTranslate("StartPage", "Recent files")
                checked: root.filesModeState === CommonConstants.filesModeStates.Recent
                resSource: checked ? "sidebarFilesActive" : "sidebarFiles"
                onClicked: root.filesModeState = CommonConstants.filesModeStates.Recent
            }
            SidebarButton {
                objectName: "featureSidebarZarvelCloudButton"
                text: qsTranslate("StartPage", "Zarvel Cloud")
                checked: root.filesModeState === CommonConstants.filesModeStates.Cloud
                resSource: checked ? "sidebarCloudActive" : "sidebarCloud"
                onClicked: root.filesModeState = CommonConstants.filesModeStates.Cloud
            }
            SectionLabel { text: qsTranslate("StartPage", "Tools") }
            SidebarButton {
                objectName: "featureSidebarOpenButton"
                text: qsTranslate("StartPage", "Open file...")
                resSource: "sidebarOpen"
                onClicked: root.openFile()
            }
            SidebarButton {
                objectName: "featureSidebarCreateFileButton"
                text: qsTranslate("StartPage", "Create document")
                resSource: "sidebarImport"
                onClicked: root.createDocument()
            }
            Separator {}
            SidebarButton {
                objectName: "featureSidebarEditButton"
                text: qsTranslate("StartPage", "Edit")
                resSource: "sidebarEdit"
                onClicked: root.edit()
            }
            SidebarButton {
                objectName: "featureSidebarAnnotationButton"
                text: qsTranslate("StartPage", "Annotation")
                resSource: "sidebarAnnotate"
                onClicked: root.annotate()
            }
            Separator {}
            SidebarButton {
                objectName: "featureSidebarConvertButton"
                text: qsTranslate("StartPage", "Convert")
                resSource: "sidebarConvert"
                onClicked: root.convert()
            }
            SidebarButton {
                objectName: "featureSidebarMergeButton"
                text: qsTranslate("StartPage", "Merge")
                resSource: "sidebarMerge"
                onClicked: root.merge()
            }
            Separator {}
            SidebarButton {
                objectName: "featureSidebarFspButton"
                text: qsTranslate("StartPage", "FSP")
                resSource: "sidebarFsp"
                onClicked: root.openFsp()
            }
        }
    }

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: "#E5E9EB"
    }
}
