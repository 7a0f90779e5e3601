import QtQuick 2.12
import QtQuick.Window 2.12
import "js/CommonConstants.js" as CommonConstants
import com.zarvel.qmlitems 1.0

// Shows the start page or the document view, chosen once when the tab is made, and keeps the
// tab's edit and annotation modes exclusive.
Item {
    id: rootLayout

    property int documentId: -1
    property var thisModel: tabPageContent.currentModel

    signal contentViewOpened()
    signal startPageOpened()
    // A start page kept out of sight is in a tab again (the tabs controller).
    signal startPageReturned()
    signal changeSideBarState(var state)
    signal setPreviewState(int previewMode)
    signal setSideBarState(int sideBarState)
    signal updateSearchElementAfterOpenningWindow()

    function isStartPage() { return !thisModel }

    Connections {
        target: tabPageState
        function onEditModeChanged() {
            switch (tabPageState.editMode) {
            case TabPageState.EditMode.Edit:
                tabPageState.annotationMode = TabPageState.AnnotationMode.None
                changeSideBarState(CommonConstants.sideBarStates.Disabled)
                break
            case TabPageState.EditMode.AddText:
                tabPageState.annotationMode = TabPageState.AnnotationMode.None
                changeSideBarState(CommonConstants.sideBarStates.TextSideBar)
                break
            case TabPageState.EditMode.None:
                if (thisModel)
                    thisModel.applyChangesToPdf()
                changeSideBarState(CommonConstants.sideBarStates.Disabled)
                break
            }
        }
        function onAnnotationModeChanged() {
            switch (tabPageState.annotationMode) {
            case TabPageState.AnnotationMode.Annotation:
                tabPageState.editMode = TabPageState.EditMode.None
                changeSideBarState(CommonConstants.sideBarStates.Disabled)
                break
            case TabPageState.AnnotationMode.AddHighlight:
                tabPageState.editMode = TabPageState.EditMode.None
                changeSideBarState(CommonConstants.sideBarStates.HighlightSideBar)
                break
            case TabPageState.AnnotationMode.None:
                if (thisModel)
                    thisModel.applyChangesToPdf()
                changeSideBarState(CommonConstants.sideBarStates.Disabled)
                break
            }
        }
    }

    // The start page is built once its tab is first on screen, or earlier when the window asks
    // (a kept page made while out of sight): a start with a file replaces the first tab before
    // its start page is ever built. Not incubated: made in slices, its Controls 1 buttons read their
    // style's panel before it exists, and Qt warns.
    // While the files named at start are read, the first window's tab waits for the first of
    // them to take its place instead of building a start page that nobody would see.
    property bool startPageShown: false
    readonly property bool onScreen: Window.window !== null && Window.window.visibility !== Window.Hidden
    readonly property bool mayBuildStartPage: onScreen && !modelController.openingStartupFiles
    onMayBuildStartPageChanged: if (mayBuildStartPage) startPageShown = true
    Component.onCompleted: if (mayBuildStartPage) startPageShown = true

    Loader {
        id: loader
        anchors.fill: parent
        active: !rootLayout.isStartPage() || rootLayout.startPageShown
        sourceComponent: rootLayout.isStartPage() ? startComponent : mainComponent
    }

    Component {
        id: mainComponent
        Rectangle {
            anchors.fill: parent
            color: "#e8eaed"
            ContentView {
                id: contentView
                anchors.fill: parent
                Component.onCompleted: rootLayout.contentViewOpened()
            }
            Connections {
                target: rootLayout
                function onSetPreviewState(previewMode) { contentView.setPreviewState(previewMode) }
                function onSetSideBarState(sideBarState) { contentView.setSideBarState(sideBarState) }
            }
        }
    }

    Component {
        id: startComponent
        Rectangle {
            anchors.fill: parent
            color: "#f8f8f8"
            // By its address rather than as a type: its files and imports are read only when a
            // start page is built, not with every tab.
            Loader {
                anchors.fill: parent
                source: "qrc:/startPage/StartPage.qml"
                onLoaded: rootLayout.startPageOpened()
            }
        }
    }
}
