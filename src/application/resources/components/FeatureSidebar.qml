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
            FeatureSidebarLabel { text: qsTranslate("StartPage", "Documents") }
            FeatureSidebarButton {
                objectName: "featureSidebarRecentFilesButton"
                text: qsTranslate("StartPage", "Recent files")
                checked: root.filesModeState === CommonConstants.filesModeStates.Recent
                resSource: checked ? "sidebarFilesActive" : "sidebarFiles"
                onClicked: root.filesModeState = CommonConstants.filesModeStates.Recent
            }
            FeatureSidebarButton {
                objectName: "featureSidebarZarvelCloudButton"
                text: qsTranslate("StartPage", "Zarvel Cloud")
                checked: root.filesModeState === CommonConstants.filesModeStates.Cloud
                resSource: checked ? "sidebarCloudActive" : "sidebarCloud"
                onClicked: root.filesModeState = CommonConstants.filesModeStates.Cloud
            }
            FeatureSidebarLabel { text: qsTranslate("StartPage", "Tools") }
            FeatureSidebarButton {
                objectName: "featureSidebarOpenButton"
                text: qsTranslate("StartPage", "Open file...")
                resSource: "sidebarOpen"
                onClicked: root.openFile()
            }
            FeatureSidebarButton {
                objectName: "featureSidebarCreateFileButton"
                text: qsTranslate("StartPage", "Create document")
                resSource: "sidebarImport"
                onClicked: root.createDocument()
            }
            FeatureSidebarSeparator {}
            FeatureSidebarButton {
                objectName: "featureSidebarEditButton"
                text: qsTranslate("StartPage", "Edit")
                resSource: "sidebarEdit"
                onClicked: root.edit()
            }
            FeatureSidebarButton {
                objectName: "featureSidebarAnnotationButton"
                text: qsTranslate("StartPage", "Annotation")
                resSource: "sidebarAnnotate"
                onClicked: root.annotate()
            }
            FeatureSidebarSeparator {}
            FeatureSidebarButton {
                objectName: "featureSidebarConvertButton"
                text: qsTranslate("StartPage", "Convert")
                resSource: "sidebarConvert"
                onClicked: root.convert()
            }
            FeatureSidebarButton {
                objectName: "featureSidebarMergeButton"
                text: qsTranslate("StartPage", "Merge")
                resSource: "sidebarMerge"
                onClicked: root.merge()
            }
            FeatureSidebarSeparator {}
            FeatureSidebarButton {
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
