import QtQuick 2.12
import QtQuick.Controls 2.12 as C2
import QtQuick.Layouts 1.12
import com.zarvel.qmlmodel 1.0
import com.zarvel.qmlsettings 1.0
import com.zarvel.qmlitems 1.0
import Statistics 1.0
import "../components"
import "../components/commonElements"
import "../components/js/CommonConstants.js" as CommonConstants

// What a tab without a document shows: the lists of documents and the tools.
Rectangle {
    id: root
    objectName: "StartPage"
    color: "#FBFCFF"

    readonly property var startPageSettings: settingsController.getStartPageSettings()
    // The account services may not exist.
    readonly property var account: typeof accountGuiController !== "undefined" ? accountGuiController : null

    function selectedUrls() {
        var model = recentFilesArea.sortedRecentFilesModel
        return (model ? model.getSelectedFiles([FilesModel.Url]) : null) || []
    }
    function unselectAll() {
        if (recentFilesArea.sortedRecentFilesModel)
            recentFilesArea.sortedRecentFilesModel.unselectAll()
    }
    // With a selection, opens it in the mode; without one the window asks for files.
    function openDocuments(mode) {
        if (recentFilesArea.selectedFilesCount > 0)
            applicationWindow.openDocumentWithMode(selectedUrls(), mode, "BROWSE")
        else
            applicationWindow.openDocumentWithMode(mode, "BROWSE")
    }

    // What every new page shows: the mode and view last used in the program, no search, no
    // selection.
    function showAsNew() {
        recentFilesArea.filesViewState = startPageSettings.getFilesView()
        featureSidebar.filesModeState = startPageSettings.getFilesMode()
        searchField.text = ""
        unselectAll()
        focusArea.forceActiveFocus()
    }

    Component.onCompleted: showAsNew()

    Connections {
        target: typeof rootLayout !== "undefined" ? rootLayout : null
        ignoreUnknownSignals: true
        function onStartPageOpened() {
            tabPageState.isAnyPageSelected = false
            tabPageState.areAllPagesSelected = false
            root.startPageSettings.setFilesView(recentFilesArea.filesViewState)
            root.startPageSettings.setFilesMode(featureSidebar.filesModeState)
        }
        // A page kept out of sight comes back as a new one would.
        function onStartPageReturned() { root.showAsNew() }
    }

    C2.Pane {
        id: focusArea
        objectName: "focusArea"
        anchors.fill: parent
        padding: 0
        focusPolicy: Qt.ClickFocus
        background: null

        Keys.onUpPressed: recentFilesArea.scrollUp()
        Keys.onDownPressed: recentFilesArea.scrollDown()
        Keys.onLeftPressed: recentFilesArea.scrollLeft()
        Keys.onRightPressed: recentFilesArea.scrollRight()

        FeatureSidebar {
            id: featureSidebar
            objectName: "featureSidebar"
            width: 240
            height: parent.height
            onFilesModeStateChanged: {
                root.startPageSettings.setFilesMode(filesModeState)
                if (filesModeState === CommonConstants.filesModeStates.Cloud && root.account)
                    root.account.showStorageLimitCapacityInfoDialogIfNeed()
            }
            onOpenFile: root.openDocuments(ApplicationWindowEnums.OpenReadMode)
            onEdit: root.openDocuments(ApplicationWindowEnums.OpenEditMode)
            onAnnotate: root.openDocuments(ApplicationWindowEnums.OpenAnnotationMode)
            onOpenFsp: root.openDocuments(ApplicationWindowEnums.OpenFSPPreviewMode)
            onCreateDocument: {
                statisticsController.trackCreateNewFile(CreateFile.StartPage)
                modelController.createNewDocument()
                root.unselectAll()
            }
            onMerge: {
                statisticsController.trackOpenMergeWindow("START_PAGE")
                if (recentFilesArea.selectedFilesCount > 0)
                    windowsController.showMergeWindowAndAppendFilesRequested(root.selectedUrls())
                else
                    windowsController.showMergeWindowRequested()
                root.unselectAll()
            }
            onConvert: {
                if (recentFilesArea.selectedFilesCount > 0)
                    windowsController.showConvertWindowAndAppendFilesRequested(root.selectedUrls())
                else
                    windowsController.showConvertWindowRequested()
                root.unselectAll()
            }
        }

        Item {
            id: searchBar
            anchors.left: featureSidebar.right
            anchors.right: parent.right
            height: 64

            C2.TextField {
                id: searchField
                objectName: "searchField"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                width: 232
                height: 34
                leftPadding: 32
                rightPadding: 32
                font.family: "Verdana"
                font.pixelSize: 13
                color: "#2D3033"
                placeholderText: qsTranslate("StartPage", "Search...")
                placeholderTextColor: "#84909A"
                selectionColor: "#FFCA87"
                selectByMouse: true
                onActiveFocusChanged: if (activeFocus) selectAll()
                background: Rectangle {
                    radius: 24
                    color: searchField.hovered ? "#E8EAED" : "transparent"
                    border.width: searchField.activeFocus ? 2 : 0
                    border.color: "#84909A"
                }
                Image {
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    source: "qrc:/res/searchIcon.png"
                }
                StyledButton {
                    objectName: "searchClearButton"
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    width: 16
                    height: 16
                    iconWidth: 16
                    iconHeight: 16
                    resSource: "searchClearButton"
                    visible: searchField.activeFocus
                    onClicked: {
                        searchField.text = ""
                        focusArea.forceActiveFocus()
                    }
                }
            }

            Item {
                id: avatar
                objectName: "accountAvatarItem"
                anchors.right: parent.right
                anchors.rightMargin: 24
                anchors.verticalCenter: parent.verticalCenter
                width: 40
                height: 40
                visible: root.account !== null
                         && customizationManager.getAvailable(objectName, CommonConstants.controlAvailableTypes.visible)
                readonly property bool loggedIn: root.account !== null && root.account.isLoggedIn

                StyledButton {
                    objectName: "loggedOutAvatar"
                    anchors.fill: parent
                    iconWidth: 40
                    iconHeight: 40
                    resSource: "accountAvatar"
                    visible: !avatar.loggedIn
                    onClicked: avatar.openForm()
                }
                C2.Button {
                    id: loggedInAvatar
                    objectName: "loggedInAvatar"
                    anchors.fill: parent
                    visible: avatar.loggedIn
                    property string initial: ""
                    onVisibleChanged: if (visible) initial = avatar.initial()
                    Component.onCompleted: initial = avatar.initial()
                    contentItem: Text {
                        text: loggedInAvatar.initial
                        textFormat: Text.PlainText
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.family: "Roboto"
                        font.pixelSize: 24
                        color: "white"
                    }
                    background: Rectangle {
                        radius: width / 2
                        color: loggedInAvatar.pressed ? "#3577D1" : loggedInAvatar.hovered ? "#1C73E8" : "#4088EA"
                    }
                    onClicked: avatar.openForm()
                }
                ToolTip { text: qsTranslate("StartPage", "My Profile") }

                function initial() {
                    var email = root.account ? String(root.account.accountEmail || "") : ""
                    return email.length > 0 ? email.charAt(0).toUpperCase() : ""
                }
                function openForm() {
                    accountFormLoader.source = loggedIn ? "qrc:/components/LoggedInAccountForm.qml"
                                                        : "qrc:/components/LoggedOutAccountForm.qml"
                    if (accountFormLoader.status === Loader.Ready)
                        accountFormLoader.item.open()
                }
                Connections {
                    target: root.account
                    function onIsLoggedInChanged() {
                        if (accountFormLoader.item)
                            accountFormLoader.item.close()
                    }
                }
                Loader {
                    id: accountFormLoader
                    x: avatar.width - 296
                    y: avatar.height
                    width: 296
                    onLoaded: item.open()
                    onStatusChanged: {
                        if (status === Loader.Error)
                            guiLogsController.logError("Error while accountFormLoader loading " + source)
                    }
                }
            }

            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: "#E5E9EB"
            }
        }

        RecentFilesArea {
            id: recentFilesArea
            objectName: "recentFilesArea"
            anchors.top: searchBar.bottom
            anchors.left: featureSidebar.right
            anchors.right: filesInfoSidebar.left
            anchors.bottom: parent.bottom
            filesModeState: featureSidebar.filesModeState
            searchText: searchField.text
            onFilesViewStateChanged: root.startPageSettings.setFilesView(filesViewState)
        }

        FilesInfoSidebar {
            id: filesInfoSidebar
            objectName: "filesInfoSidebar"
            anchors.top: searchBar.bottom
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            filesModeState: featureSidebar.filesModeState
            selectedFilesCount: recentFilesArea.selectedFilesCount
            sortedRecentFilesModel: recentFilesArea.sortedRecentFilesModel
            onRemoveRecentFile: recentFilesArea.removeFromRecentSelectedFilesRequested()
            onRemoveRecentCloud: recentFilesArea.removeFromCloudSelectedFilesRequested()
            onCloudSync: recentFilesArea.syncFiles()
        }
    }

    FileDropArea {
        anchors.fill: parent
    }
}
