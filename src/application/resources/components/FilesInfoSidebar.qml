import QtQuick 2.12
import com.zarvel.qmlmodel 1.0
import "elements"
import "js/CommonConstants.js" as CommonConstants
import "js/StartPageHelper.js" as StartPageHelper

// The start page's right side: what is selected, with its commands. Slides in with a
// selection and out without one.
Item {
    id: root

    property int filesModeState: CommonConstants.filesModeStates.Recent
    property int selectedFilesCount: 0
    property var sortedRecentFilesModel: null
    property string filename: ""
    property string lastModifiedDateTimeStr: ""
    property string previewSource: ""
    readonly property bool oneShown: state === "onlyOneSelected" || state === "onlyOneSelectedHide"

    signal removeRecentFile()
    signal removeRecentCloud()
    signal cloudSync()

    width: 0
    clip: true

    function clearContent() {
        filename = ""
        lastModifiedDateTimeStr = ""
        previewSource = ""
    }

    onSelectedFilesCountChanged: {
        if (selectedFilesCount === 0) {
            if (state === "onlyOneSelected")
                state = "onlyOneSelectedHide"
            else if (state === "moreThanOneSelected")
                state = "moreThanOneSelectedHide"
        } else if (selectedFilesCount > 1) {
            clearContent()
            state = "moreThanOneSelected"
        } else if (sortedRecentFilesModel) {
            var files = sortedRecentFilesModel.getSelectedFiles([FilesModel.Name, FilesModel.Preview, FilesModel.Date])
            var file = files && files.length > 0 ? files[0] : {}
            filename = file.Name || ""
            lastModifiedDateTimeStr = file.Date || ""
            previewSource = StartPageHelper.previewOf(file.Preview, "Large")
            state = "onlyOneSelected"
        }
    }
    onWidthChanged: {
        if (width === 0)
            clearContent()
    }

    states: [
        State { name: "onlyOneSelected"; PropertyChanges { target: root; width: 240 } },
        State { name: "moreThanOneSelected"; PropertyChanges { target: root; width: 240 } },
        State { name: "onlyOneSelectedHide"; PropertyChanges { target: root; width: 0 } },
        State { name: "moreThanOneSelectedHide"; PropertyChanges { target: root; width: 0 } }
    ]
    transitions: Transition {
        NumberAnimation { property: "width"; duration: 300 }
    }

    Rectangle {
        width: 1
        height: parent.height
        color: "#E5E9EB"
    }

    Column {
        x: 12
        width: 216
        topPadding: 12

        Text {
            objectName: "selectedCountLabel"
            visible: !root.oneShown
            text: qsTranslate("StartPage", "Selected:") + " " + root.selectedFilesCount
            textFormat: Text.PlainText
            font.family: "Verdana"
            font.pixelSize: 14
            color: "#2D3033"
        }
        Item {
            visible: root.oneShown
            width: parent.width
            height: 191 + 32
            StartPagePreview {
                objectName: "preview"
                anchors.centerIn: parent
                width: 191
                height: 191
                source: root.previewSource
                toolTipText: root.filename
            }
        }
        Text {
            objectName: "selectedFileName"
            visible: root.oneShown
            width: parent.width
            text: root.filename
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.family: "Verdana"
            font.pixelSize: 13
            color: "#39434C"
            ToolTip { text: root.filename }
        }
        Text {
            objectName: "selectedFileDate"
            visible: root.oneShown
            topPadding: 4
            bottomPadding: 23
            text: root.lastModifiedDateTimeStr
            textFormat: Text.PlainText
            font.family: "Verdana"
            font.pixelSize: 12
            color: "#84909A"
        }
        Rectangle { width: parent.width; height: 1; color: "#E5E9EB" }
        StyledButtonForSidebar {
            objectName: "removeSelectedButton"
            width: 216
            height: 32
            resSource: "sidebarDelete"
            text: root.filesModeState === CommonConstants.filesModeStates.Cloud
                  ? qsTranslate("StartPage", "Remove from cloud") : qsTranslate("StartPage", "Remove from recent")
            onClicked: root.filesModeState === CommonConstants.filesModeStates.Cloud ? root.removeRecentCloud()
                                                                                      : root.removeRecentFile()
        }
        Rectangle { width: parent.width; height: 1; color: "#E5E9EB" }
        StyledButtonForSidebar {
            objectName: "syncSelectedButton"
            width: 216
            height: 32
            resSource: "sidebarSync"
            text: qsTranslate("StartPage", "Sync with cloud")
            onClicked: root.cloudSync()
        }
    }
}
