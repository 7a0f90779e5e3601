import QtQuick 2.12
import com.zarvel.qmlitems 1.0
import Statistics 1.0
import "../commonElements"
import ".."

// The narrow bar left of the thumbnails: the thumbnail and FSP switches.
Rectangle {
    id: sideBar
    objectName: "previewSideBar"

    readonly property bool pagesProtected: thisModel.isEditPagesProtected()
    signal changePreviewState()
    signal changeFSPState()

    width: 42
    color: "#fbfcff"

    OneSideBorder {
        side: "right"
        color: "#d9d9d9"
    }
    TwoStateStyledButton {
        id: previewButton
        objectName: "previewButton"
        y: 4
        anchors.horizontalCenter: parent.horizontalCenter
        width: 34
        height: 34
        iconWidth: 34
        iconHeight: 34
        isFirstState: tabPageState.previewMode === TabPageState.PreviewMode.Original
        firstStateResSource: "previewButtonActive"
        secondStateResSource: "previewButton"
        onClicked: sideBar.changePreviewState()
        ToolTip { text: previewButton.isFirstState ? qsTr("Hide sidebar") : qsTr("Show sidebar") }
    }
    TwoStateStyledButton {
        id: fspButton
        objectName: "fspButton"
        anchors.top: previewButton.bottom
        anchors.topMargin: 16
        anchors.horizontalCenter: parent.horizontalCenter
        width: 34
        height: 34
        iconWidth: 34
        iconHeight: 34
        isFirstState: tabPageState.previewMode === TabPageState.PreviewMode.FSP
        firstStateResSource: "fspButtonActive"
        secondStateResSource: "fspButton"
        fakeDisabled: sideBar.pagesProtected
        onClicked: {
            if (sideBar.pagesProtected) {
                contentView.fileProtectedError(OperationWithProtectedFile.ManagePage)
                return
            }
            sideBar.changeFSPState()
        }
        ToolTip { text: fspButton.isFirstState ? qsTr("Hide FSP") : qsTr("Show FSP") }
    }
}
