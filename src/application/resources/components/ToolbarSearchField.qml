import QtQuick 2.12
import "commonElements"
import "js/CommonConstants.js" as CommonConstants

// The main tool bar's search field (Toolbar.qml), made the first time the search side bar opens.
Item {
    id: searchField
    // Shown, the field takes the keys; it may be made shown.
    onVisibleChanged: if (visible) searchInput.forceActiveFocus()
    Component.onCompleted: {
        searchInput.text = thisModel.getSearchText()
        if (visible)
            searchInput.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        radius: 18
        border.width: 2
        border.color: "#4088EA"
        color: "transparent"
    }
    Image {
        x: 4
        anchors.verticalCenter: parent.verticalCenter
        source: searchField.visible ? "qrc:/res/searchButton_normal.png" : ""
    }
    TextInput {
        id: searchInput
        objectName: "searchInput"
        anchors.fill: parent
        anchors.leftMargin: 32
        anchors.rightMargin: 24
        anchors.topMargin: 2
        verticalAlignment: TextInput.AlignVCenter
        clip: true
        font.family: CommonConstants.defaultFont
        font.pixelSize: 13
        selectionColor: "#ffca87"
        selectedTextColor: "#2D3033"
        selectByMouse: true
        onActiveFocusChanged: if (activeFocus) selectAll()
        onAccepted: {
            // The text of the standing search goes on to its next hit, as the side bar's
            // down arrow does; the search is not run again.
            if (text !== "" && text === thisModel.getSearchText()) {
                thisModel.goToNextSearchResult()
                return
            }
            statisticsController.trackSearchRequest(text.length)
            thisModel.searchText(pagesView.currentIndex, text)
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: searchInput.text === ""
            text: qsTranslate("Toolbar", "Search...")
            font.family: CommonConstants.defaultFont
            font.pixelSize: 12
            color: "#bdbdbd"
        }
    }
    StyledButton {
        objectName: "closeSearchButton"
        width: CommonConstants.toolbarCloseButtonWidth
        height: CommonConstants.toolbarCloseButtonHeight
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        resSource: searchField.visible ? "closeButton" : ""
        onClicked: contentView.setSideBarState(CommonConstants.sideBarStates.Disabled)
    }
    ToolTip { text: qsTr("Input text for search!"); enabled: !searchInput.activeFocus }
    Connections {
        target: rootLayout
        function onUpdateSearchElementAfterOpenningWindow() { searchInput.text = thisModel.getSearchText() }
    }
}
